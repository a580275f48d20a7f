test_that("paste_collapse() joins in order with the separator between neighbours", {
  cases <- list(
    list("a", ",", "a"),
    list(c("a", "b", "c"), ",", "a,b,c"),
    list(c("a", "b", "c"), "", "abc"),
    list(c("a", "b", "c"), " <> ", "a <> b <> c"),
    list(c("", ""), "-", "-"),
    list(c("a", NA), "-", "a-NA"),
    list(NA_character_, "-", "NA"),
    list(c(x = "a", y = "b"), "-", "a-b"),
    list(character(), "-", "")
  )
  for (case in cases) {
    expect_identical(paste_collapse(case[[1]], case[[2]]), case[[3]])
  }
})

test_that("the result is a new plain string", {
  x <- structure(c(a = "p", b = "q"), class = "mine", extra = 1)
  out <- paste_collapse(x, "-")
  expect_null(attributes(out))
  expect_identical(paste_collapse(NA, "-"), "NA")
  expect_false(is.na(paste_collapse(NA_character_, "-")))
})

test_that("strings are joined byte for byte and marked native", {
  u <- "\u00e9t\u00e9"
  l <- latin1("caf\u00e9")
  out <- paste_collapse(c(u, l), "|")
  expect_identical(charToRaw(out), c(charToRaw(u), charToRaw("|"), charToRaw(l)))
  expect_identical(Encoding(out), "unknown")
  out <- paste_collapse_list(list(c(l, l)), "")
  expect_identical(charToRaw(out), rep(charToRaw(l), 2))
  expect_identical(Encoding(out), "unknown")
})

test_that("paste_collapse_list() collapses each element in list order", {
  x <- list(c("a", "b"), "c", character(), 1:2, factor(c("u", "v")), NA, c(x = "n"))
  expect_identical(paste_collapse_list(x, "-"), c("a-b", "c", "", "1-2", "u-v", "NA", "n"))
  expect_identical(paste_collapse_list(list(), "-"), character())
  out <- paste_collapse_list(list(a = "p", b = c("q", "r")), NA_character_)
  expect_identical(out, c("p", "qNAr"))
  expect_null(names(out))
})

test_that("the first element that is not a character vector ends the call", {
  expect_not_compatible(paste_collapse_list(list("a", NULL, list()), "-"), "not compatible with STRSXP")
  seen <- character()
  spy <- with_as_character(function(x, ...) {
    seen <<- c(seen, "spy")
    "s"
  })
  expect_not_compatible(paste_collapse_list(list(spy, sum, spy), "-"), "not compatible with STRSXP")
  expect_identical(seen, "spy")
})

test_that("a joined string beyond R's limit is refused", {
  skip_if_not(identical(Sys.getenv("TARNBECK_TEST_LARGE"), "true"), "set TARNBECK_TEST_LARGE=true (needs 2 GiB)")
  big <- strrep("a", 2^30)
  x <- c(big, big)
  expect_cpp_error(paste_collapse(x, "-"), "std::length_error", "R character strings are limited to 2^31-1 bytes")
  expect_cpp_error(paste_collapse_list(list("a", x), "-"), "std::length_error",
                   "R character strings are limited to 2^31-1 bytes")
  rm(big, x)
  gc()
  expect_identical(paste_collapse(c("a", "b"), "-"), "a-b")
})
