# What the help pages and README say, checked on their own examples: the
# equivalents they name in base R and in peers (where the peer is installed),
# the conversion rule of the list functions, the random-number state and the
# marks of joined text.

test_that("the base R equivalents named on the help pages give the same results", {
  strings <- list(c("a", "b"), "c", 1:3)
  x <- c("a1", "a2")
  y <- c("b1", "b2")
  xs <- list(c("a1", "a2"), "a3")
  ys <- list(c("b1", "b2"), c("b3", "b4"))
  targets <- c("ab12", "34cd")
  nums <- list(c(1, 2, 3), c(4, 5))
  cleaned <- list(a = c(x = "s", y = "", z = "t"), b = c("", ""))
  frame <- data.frame(id = c("a", "", "c"), v = c("x", "y", "z"))
  drop_empty <- function(v) v[nzchar(v)]
  cases <- list(
    "paste_collapse() and paste()" = list(
      paste_collapse(c("a", "b", "c"), ", "), paste(c("a", "b", "c"), collapse = ", ")),
    "paste_collapse() and paste(), NA" = list(
      paste_collapse(c("a", NA), "-"), paste(c("a", NA), collapse = "-")),
    "paste_collapse() and paste(), empty" = list(
      paste_collapse(character(), "-"), paste(character(), collapse = "-")),
    "paste_collapse_list() and vapply(paste)" = list(
      paste_collapse_list(strings, "-"), vapply(strings, paste, "", collapse = "-")),
    "paste_collapse_list() and vapply(paste), NA and empty" = list(
      paste_collapse_list(list(NA, character()), "+"),
      vapply(list(NA, character()), paste, "", collapse = "+")),
    "interleave_strings() and c(rbind())" = list(interleave_strings(x, y), c(rbind(x, y))),
    "interleave_string_list() and Map()" = list(
      interleave_string_list(xs, ys), Map(interleave_strings, xs, ys)),
    "correct_interleave_list() and Map()" = list(
      correct_interleave_list(targets, list("ab", "cd"), list("12", "34")),
      unname(Map(correct_interleave, targets, list("ab", "cd"), list("12", "34")))),
    "nth_elem_num() and vapply([n]), n = 2" = list(
      nth_elem_num(nums, 2), vapply(nums, function(v) v[2], numeric(1))),
    "nth_elem_num() and vapply([n]), n = 3" = list(
      nth_elem_num(nums, 3), vapply(nums, function(v) v[3], numeric(1))),
    "remove_empty_strings() and lapply([nzchar])" = list(
      remove_empty_strings(cleaned), lapply(cleaned, drop_empty)),
    "remove_empty_strings() and lapply([nzchar]), NA and blanks" = list(
      remove_empty_strings(list(c(NA, "", " "))), lapply(list(c(NA, "", " ")), drop_empty)),
    "remove_empty_strings() and lapply([nzchar]), a data frame that loses strings" = list(
      remove_empty_strings(frame), lapply(frame, drop_empty))
  )
  for (name in names(cases)) {
    expect_identical(cases[[name]][[1]], cases[[name]][[2]], label = name)
  }
})

test_that("where the pages say the base R equivalents differ, they do", {
  # Map() recycles lists of different lengths where tarnbeck answers NA.
  expect_identical(interleave_string_list(list("a", "b"), list("c")), list(NA_character_, NA_character_))
  expect_identical(Map(interleave_strings, list("a", "b"), list("c")), list(c("a", "c"), c("b", "c")))
  # Map() names its result by the targets.
  targets <- c("ab12", "34cd")
  expect_named(Map(correct_interleave, targets, list("ab", "cd"), list("12", "34")), targets)
  # c(rbind()) begins with x where tarnbeck begins with the longer vector.
  expect_identical(interleave_strings("a", c("b1", "b2")), c("b1", "a", "b2"))
  expect_identical(suppressWarnings(c(rbind("a", c("b1", "b2")))), c("a", "b1", "a", "b2"))
})

test_that("the stringi equivalents named on the help pages give what the pages say", {
  skip_if_not_installed("stringi")
  strings <- list(c("a", "b"), "c", 1:3)
  expect_identical(stringi::stri_join_list(strings, sep = "-"), paste_collapse_list(strings, "-"))
  # A missing string gives NA, an empty element nothing.
  expect_identical(stringi::stri_join_list(list(NA, character()), sep = "+"), NA_character_)
  # collapse = joins the whole list into one string.
  expect_identical(stringi::stri_join_list(list(c("a", "b"), "c"), collapse = "-"), "ab-c")
  expect_identical(stringi::stri_flatten(c("a", "b", "c"), ", "), paste_collapse(c("a", "b", "c"), ", "))
  expect_identical(stringi::stri_flatten(c("a", NA), "-"), NA_character_)
  # stri_remove_empty() cleans one vector and drops its names.
  cleaned <- list(a = c(x = "s", y = "", z = "t"))
  expect_identical(stringi::stri_remove_empty(cleaned$a), unname(remove_empty_strings(cleaned)$a))
  expect_identical(stringi::stri_remove_empty(c(NA, "", " ")), remove_empty_strings(list(c(NA, "", " ")))[[1]])
})

test_that("the purrr equivalents named on the help pages give what the pages say", {
  skip_if_not_installed("purrr", "1.0.1")
  nums <- list(c(1, 2, 3), c(4, 5))
  for (n in c(2, -1, 3, 0, -3)) {
    expect_identical(purrr::map_dbl(nums, n, .default = NA), nth_elem_num(nums, n),
                     label = paste("map_dbl(), n =", n))
  }
  strings <- list(c("a", "b"), "c", character())
  for (n in c(-1, 1, 2)) {
    expect_identical(purrr::map_chr(strings, n, .default = NA), nth_elem_chr(strings, n),
                     label = paste("map_chr(), n =", n))
  }
  # map_chr() refuses numbers that nth_elem_chr() converts, or (purrr 1.0)
  # converts them with a deprecation warning.
  refused <- tryCatch(purrr::map_chr(list(1:3), 1, .default = NA),
                      error = function(e) "error", warning = function(w) "warning")
  expect_true(refused %in% c("error", "warning"), label = "map_chr() on a number")
  # purrr keeps names and counts from the end too.
  expect_identical(purrr::map_dbl(list(a = 1:3), -1), c(a = 3))
  xs <- list(c("a1", "a2"), "a3")
  ys <- list(c("b1", "b2"), c("b3", "b4"))
  expect_identical(purrr::map2(xs, ys, interleave_strings), interleave_string_list(xs, ys))
  # map2() recycles a list of length one and refuses other lengths.
  expect_identical(purrr::map2(list("a", "b"), list("c"), interleave_strings), list(c("a", "c"), c("b", "c")))
  expect_error(purrr::map2(list("a", "b", "c"), list("d", "e"), interleave_strings))
})

test_that("the list functions convert elements to their character form, as the pages say", {
  cases <- list(
    "remove_empty_strings(), integers" = list(remove_empty_strings(list(1:3)), list(c("1", "2", "3"))),
    "remove_empty_strings(), a data frame that loses nothing" = list(
      remove_empty_strings(data.frame(id = c("a", "b"), n = 1:2)),
      data.frame(id = c("a", "b"), n = c("1", "2"))),
    "nth_elem_chr(), integers and logicals" = list(
      nth_elem_chr(list(1:3, c(TRUE, FALSE)), 1), c("1", "TRUE")),
    "nth_elem_num(), integers, logicals and factors" = list(
      nth_elem_num(list(2:3, TRUE, factor("u")), 1), c(2, 1, 1)),
    "paste_collapse_list(), integers" = list(paste_collapse_list(list(1:3), "-"), "1-2-3"),
    "interleave_string_list(), integers and logicals" = list(
      interleave_string_list(list(1:2), list(c(TRUE, FALSE))), list(c("1", "TRUE", "2", "FALSE"))),
    "correct_interleave_list(), a number" = list(
      correct_interleave_list("1a", list(1), list("a")), list(c("1", "a")))
  )
  for (name in names(cases)) {
    expect_identical(cases[[name]][[1]], cases[[name]][[2]], label = name)
  }
  expect_false(identical(remove_empty_strings(list(1:3))[[1]], 1:3))
})

test_that("a call puts .Random.seed in the global environment when it is missing, and leaves it otherwise", {
  had_seed <- exists(".Random.seed", envir = globalenv(), inherits = FALSE)
  if (had_seed) saved <- get(".Random.seed", envir = globalenv())
  on.exit(if (had_seed) {
    assign(".Random.seed", saved, envir = globalenv())
  } else if (exists(".Random.seed", envir = globalenv(), inherits = FALSE)) {
    rm(".Random.seed", envir = globalenv())
  })

  calls <- list(
    paste_collapse = function() paste_collapse("a", "-"),
    paste_collapse_list = function() paste_collapse_list(list("a"), "-"),
    interleave_strings = function() interleave_strings("a", "b"),
    interleave_string_list = function() interleave_string_list(list("a"), list("b")),
    correct_interleave = function() correct_interleave("ab", "a", "b"),
    correct_interleave_list = function() correct_interleave_list("ab", list("a"), list("b")),
    nth_elem_num = function() nth_elem_num(list(1), 1),
    nth_elem_chr = function() nth_elem_chr(list("a"), 1),
    remove_empty_strings = function() remove_empty_strings(list("a"))
  )
  for (name in names(calls)) {
    if (exists(".Random.seed", envir = globalenv(), inherits = FALSE)) rm(".Random.seed", envir = globalenv())
    calls[[name]]()
    expect_true(exists(".Random.seed", envir = globalenv(), inherits = FALSE), label = name)
    set.seed(1)
    seed <- get(".Random.seed", envir = globalenv())
    calls[[name]]()
    expect_identical(get(".Random.seed", envir = globalenv()), seed, label = name)
    # Assigned rather than drawn: R's own state is another until the
    # scope reads .Random.seed on entering.
    set.seed(2)
    runif(1)
    assign(".Random.seed", seed, envir = globalenv())
    calls[[name]]()
    expect_identical(get(".Random.seed", envir = globalenv()), seed, label = paste(name, "after .Random.seed was assigned"))
  }
})

test_that("joined text is marked as the paste_collapse() page says, in a UTF-8 session", {
  skip_if_not(isTRUE(l10n_info()[["UTF-8"]]), "needs a UTF-8 session")
  utf8 <- c(enc2utf8("caf\u00e9"), "b")
  joined <- paste_collapse(utf8, "-")
  expect_identical(charToRaw(joined), charToRaw(paste(utf8, collapse = "-")))
  expect_identical(Encoding(joined), "unknown")
  expect_identical(Encoding(paste(utf8, collapse = "-")), "UTF-8")

  latin <- c(iconv("caf\u00e9", "UTF-8", "latin1"), "b")
  joined <- paste_collapse(latin, "-")
  expect_identical(joined, paste(latin, collapse = "-"))
  expect_identical(Encoding(joined), "UTF-8")

  raw_bytes <- "\xff"
  Encoding(raw_bytes) <- "bytes"
  joined <- paste_collapse(c(latin[[1]], raw_bytes), "-")
  expect_identical(Encoding(joined), "bytes")
  expect_identical(charToRaw(joined), as.raw(c(0x63, 0x61, 0x66, 0xe9, 0x2d, 0xff)))
})

test_that("in a C session a latin1 join is UTF-8 where paste() writes <e9>", {
  skip_on_cran()
  skip_on_os("windows")
  got <- in_child(c(
    'x <- c(iconv("caf\\u00e9", "UTF-8", "latin1"), "b")',
    'joined <- paste_collapse(x, "-")',
    'give(list(Encoding(joined), charToRaw(joined), charToRaw(paste(x, collapse = "-"))))'
  ), env = "LC_ALL=C")
  expect_identical(got, list("UTF-8", charToRaw("caf\u00e9-b"), charToRaw("caf<e9>-b")))
})

test_that("names: only remove_empty_strings() keeps them, where vapply() and Map() keep the list's", {
  # README says which results are named; a wrapper that starts passing names
  # on (or stops) makes it wrong.
  l <- list(p = c(a = "x", b = ""), q = c(c = "y"))
  lx <- list(p = c(a = "x"))
  ly <- list(q = c(b = "y"))
  unnamed <- list(
    "paste_collapse()" = paste_collapse(c(a = "x", b = "y"), "-"),
    "paste_collapse_list()" = paste_collapse_list(l, "-"),
    "interleave_strings()" = interleave_strings(c(a = "x"), c(b = "y")),
    "interleave_string_list()" = interleave_string_list(lx, ly),
    "interleave_string_list(), an element" = interleave_string_list(lx, ly)[[1]],
    "correct_interleave()" = correct_interleave("xy", c(a = "x"), c(b = "y")),
    "correct_interleave_list()" = correct_interleave_list(c(t = "xy"), lx, ly),
    "nth_elem_num()" = nth_elem_num(list(p = c(a = 1)), 1),
    "nth_elem_chr()" = nth_elem_chr(list(p = c(a = "x")), 1)
  )
  for (name in names(unnamed)) expect_null(names(unnamed[[name]]), label = name)
  expect_named(vapply(l, paste, "", collapse = "-"), c("p", "q"))
  expect_named(Map(interleave_strings, lx, ly), "p")
  expect_identical(remove_empty_strings(l), list(p = c(a = "x"), q = c(c = "y")))
})
