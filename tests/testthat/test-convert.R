# Each conversion is reached through a routine argument that uses it:
# the separator of paste_collapse() is a string, its first argument a
# character vector, the first of paste_collapse_list() a list, the position of
# nth_elem_num() an int, and the elements of its list numeric vectors.

test_that("a string is a character vector of exactly one element", {
  expect_identical(paste_collapse(c("a", "b"), "::"), "a::b")
  expect_identical(paste_collapse(c("a", "b"), NA_character_), "aNAb")
  expect_identical(paste_collapse_list(list(c("a", "b")), NA_character_), "aNAb")
  # Every string parameter: the separators of both joins, and the target.
  takers <- list(
    paste_collapse = function(s) paste_collapse(c("a", "b"), s),
    paste_collapse_list = function(s) paste_collapse_list(list(c("a", "b")), s),
    correct_interleave = function(s) correct_interleave(s, "a", "b")
  )
  refused <- list(
    list(NA, "expecting a string"),
    list(1, "expecting a string"),
    list(factor("-"), "expecting a string"),
    list(list("-"), "expecting a string"),
    list(NULL, "expecting a string"),
    list(quote(sym), "expecting a string"),
    list(character(), "expecting a single value"),
    list(c("-", "+"), "expecting a single value")
  )
  for (taker in names(takers)) {
    for (case in refused) {
      expect_not_compatible(takers[[taker]](case[[1]]), case[[2]],
                            info = paste(taker, "given", deparse(case[[1]])))
    }
  }
})

test_that("atomic vectors become character vectors through as.character", {
  accepted <- list(
    list(c(TRUE, NA), "TRUE-NA"),
    list(1:3, "1-2-3"),
    list(c(1.5, NA, 1e6), "1.5-NA-1e+06"),
    list(1i, "0+1i"),
    list(as.raw(c(1, 255)), "01-ff"),
    list(factor(c("u", "v", "u")), "u-v-u"),
    list(quote(name), "name"),
    list(as.Date("2026-12-22"), "2026-12-22")
  )
  for (case in accepted) {
    expect_identical(paste_collapse(case[[1]], "-"), case[[2]], label = deparse(case[[1]]))
  }
  odd <- odd_objects()
  for (name in names(odd)) {
    expect_not_compatible(paste_collapse(odd[[name]], "-"), "not compatible with STRSXP", info = name)
  }
})

test_that("anything else becomes a list through as.list", {
  expect_identical(paste_collapse_list(c("a", NA), "-"), c("a", "NA"))
  expect_identical(paste_collapse_list(NULL, "-"), character())
  expect_identical(paste_collapse_list(c(x = 1, y = 2), "-"), c("1", "2"))
  env <- new.env()
  assign("v", c("p", "q"), envir = env)
  expect_identical(paste_collapse_list(env, "+"), "p+q")
  # A call is taken apart, never evaluated.
  expect_identical(paste_collapse_list(quote(stop("x")), "-"), c("stop", "x"))
  expect_identical(paste_collapse_list(quote(undefined_variable), "-"), "undefined_variable")

  registerS3method("as.list", "tarnbeck_bad_list", function(x, ...) stop("no list"))
  bad <- structure(1, class = "tarnbeck_bad_list")
  expect_not_compatible(paste_collapse_list(bad, "-"), "could not convert using R function : as.list")
  registerS3method("as.list", "tarnbeck_not_list", function(x, ...) "a string")
  not_list <- structure(1, class = "tarnbeck_not_list")
  expect_not_compatible(paste_collapse_list(not_list, "-"), "could not convert using R function : as.list")
})

test_that("an int is one atomic value, truncated toward zero", {
  x <- list(c(10, 20, 30))
  positions <- list(
    list(2L, 20), list(2.9, 20), list(-1.9, 30), list(TRUE, 10), list(3 + 0i, 30),
    list(as.raw(1), 10), list(NA, NA_real_), list(NA_real_, NA_real_), list(NaN, NA_real_)
  )
  for (case in positions) {
    expect_identical(nth_elem_num(x, case[[1]]), case[[2]], label = paste("position", deparse(case[[1]])))
  }
  # Just outside the 32-bit range as well: R's coercion, with its warning.
  for (n in c(3e9, 2^31, -2^31, -3e9)) {
    expect_warning(expect_identical(nth_elem_num(x, n), NA_real_, label = paste("position", n)),
                   "NAs introduced", info = paste("position", n))
  }
  expect_identical(nth_elem_num(x, -(2^31 - 1)), NA_real_)
  expect_warning(expect_identical(nth_elem_num(x, 1 + 1i), 10), "imaginary")

  expect_not_compatible(nth_elem_num(x, "1"), "not compatible with requested type")
  expect_not_compatible(nth_elem_num(x, list(1)), "not compatible with requested type")
  expect_not_compatible(nth_elem_num(x, function() 1), "not compatible with requested type")
  expect_not_compatible(nth_elem_num(x, NULL), "expecting a single value")
  expect_not_compatible(nth_elem_num(x, c(1, 2)), "expecting a single value")
  expect_not_compatible(nth_elem_num(x, list(1, 2)), "expecting a single value")
  expect_not_compatible(nth_elem_num(x, integer()), "expecting a single value")
})

test_that("numeric vectors take doubles as they are and coerce other atomic types", {
  x <- list(c(1.5, 2.5), 1:2, c(TRUE, FALSE), c(1 + 2i, 3 + 0i), as.raw(c(7, 8)))
  expect_warning(out <- nth_elem_num(x, 2), "imaginary parts discarded")
  expect_identical(out, c(2.5, 2, 0, 3, 8))
  odd <- list(character = "1", NULL = NULL, list = list(1), environment = new.env())
  for (name in names(odd)) {
    expect_not_compatible(nth_elem_num(list(1, odd[[name]]), 1), "not compatible with requested type",
                          info = name)
  }
})

test_that("inputs are never modified", {
  x <- list(a = c(p = "1", q = ""), b = 1:3)
  sep <- "-"
  copy_x <- unserialize(serialize(x, NULL))
  paste_collapse_list(x, sep)
  remove_empty_strings(x)
  nth_elem_chr(x, 1)
  expect_identical(x, copy_x)
  expect_identical(sep, "-")
})
