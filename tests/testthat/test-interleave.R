test_that("interleave_strings() alternates, the longer vector leading", {
  cases <- list(
    list(c("a1", "a2"), c("b1", "b2"), c("a1", "b1", "a2", "b2")),
    list(c("a1", "a2", "a3"), c("b1", "b2"), c("a1", "b1", "a2", "b2", "a3")),
    list(c("a1", "a2"), c("b1", "b2", "b3"), c("b1", "a1", "b2", "a2", "b3")),
    list(character(), character(), character()),
    list(character(), "b1", "b1"),
    list("a1", character(), "a1"),
    list(c("a1", "a2", "a3"), "b1", NA_character_),
    list(character(), c("b1", "b2"), NA_character_),
    list(c(NA, "a2"), c("b1", NA), c(NA, "b1", "a2", NA))
  )
  for (case in cases) {
    expect_identical(interleave_strings(case[[1]], case[[2]]), case[[3]],
                     label = paste(deparse(case[[1]]), "and", deparse(case[[2]])))
  }
})

test_that("interleaved strings are the inputs' own, without attributes", {
  u <- "\u00e9"
  l <- latin1("\u00e8")
  out <- interleave_strings(c(a = u), structure(l, class = "x"))
  expect_null(attributes(out))
  expect_identical(Encoding(out), c("UTF-8", "latin1"))
  expect_identical(interleave_strings(1:2, c(TRUE, FALSE)), c("1", "TRUE", "2", "FALSE"))
  # A lone string beside an empty vector is answered without its attributes.
  expect_identical(interleave_strings(character(), c(a = "b1")), "b1")
  expect_identical(interleave_string_list(list(structure("a1", foo = 1)), list(character())), list("a1"))
})

test_that("interleave_string_list() works pairwise, NA where a pair cannot be interleaved", {
  x <- list(c("a1", "a2"), "a3", c("p", "q", "r"))
  y <- list(c("b1", "b2"), c("b3", "b4"), "s")
  expect_identical(interleave_string_list(x, y), list(c("a1", "b1", "a2", "b2"), c("b3", "a3", "b4"), NA_character_))
  expect_identical(interleave_string_list(list(1:2), list("x")), list(c("1", "x", "2")))
  expect_identical(interleave_string_list(list(), list()), list())
  expect_null(names(interleave_string_list(list(a = "x"), list(b = "y"))))
})

test_that("lists of different lengths give NA at every position and convert nothing", {
  expect_identical(interleave_string_list(list("a", "b"), list("c", "d", "e")), list(NA_character_, NA_character_))
  expect_identical(interleave_string_list(list(NULL, sum), list(NULL)), list(NA_character_, NA_character_))
  expect_identical(interleave_string_list(list(), list("x")), list())
  expect_identical(interleave_string_list(list("a", "b"), list()), list(NA_character_, NA_character_))
})

test_that("the second list's element is converted first, and the first failure ends the call", {
  seen <- character()
  spy <- function(tag) with_as_character(function(x, ...) {
    seen <<- c(seen, tag)
    tag
  })
  out <- interleave_string_list(list(spy("a1"), spy("a2")), list(spy("b1"), spy("b2")))
  expect_identical(out, list(c("a1", "b1"), c("a2", "b2")))
  expect_identical(seen, c("b1", "a1", "b2", "a2"))

  seen <- character()
  boom <- with_as_character(function(x, ...) stop("second list"))
  expect_cpp_error(interleave_string_list(list(NULL), list(boom)), "Rcpp::eval_error", "second list")
  expect_not_compatible(interleave_string_list(list(spy("a1"), NULL, spy("a3")), list("b", "c", "d")),
                        "not compatible with STRSXP")
  expect_identical(seen, "a1")
})

test_that("correct_interleave() picks the order that spells the target", {
  cases <- list(
    list("ab12cd", c("ab", "cd"), "12", c("ab", "12", "cd")),
    list("12ab34", "ab", c("12", "34"), c("12", "ab", "34")),
    list("12ab", "ab", "12", c("12", "ab")),
    list("ab12", "ab", "12", c("ab", "12")),
    list("xx", "x", "x", c("x", "x")),
    list("ab12", "ab", c("12", "34"), NA_character_),
    list("abc", c("a", "b", "c"), "1", NA_character_),
    list("NA", c("a", "b", "c"), "1", NA_character_),
    list(NA_character_, "N", "A", c("N", "A")),
    list("NAb", NA_character_, "b", c(NA_character_, "b")),
    list("x", "", "x", c("", "x")),
    list("AB", "a", "b", NA_character_),
    list("a b", "a", "b", NA_character_),
    list("ab12zz", "ab", "12", NA_character_),
    list("ab1", "ab", "12", NA_character_),
    # Lengths one apart give one sequence, the longer first, whichever
    # order is asked for: the shorter first spells nothing.
    list("ba", c("a", "c"), "b", NA_character_),
    list("ba", "b", c("a", "c"), NA_character_),
    list("abc", "b", c("a", "c"), c("a", "b", "c")),
    # Both orders spell the target: the x-first one is the answer.
    list("ababab", "ab", "abab", c("ab", "abab")),
    list("ababab", "abab", "ab", c("abab", "ab"))
  )
  for (case in cases) {
    expect_identical(correct_interleave(case[[1]], case[[2]], case[[3]]), case[[4]],
                     label = paste(c(case[[1]], deparse(case[[2]]), deparse(case[[3]])), collapse = ", "))
  }
})

test_that("an empty piece vector hands back the other vector itself", {
  y <- c(p = "p", q = "q")
  expect_identical(correct_interleave("xyz", character(), y), y)
  expect_identical(correct_interleave("xyz", "p", character()), "p")
  expect_identical(correct_interleave("xyz", character(), character()), character())
  merged <- correct_interleave("pq", c(a = "p"), c(b = "q"))
  expect_identical(merged, c("p", "q"))
})

test_that("comparison is byte for byte", {
  u <- "caf\u00e9"
  l <- latin1(u)
  expect_identical(correct_interleave(u, "caf", "\u00e9"), c("caf", "\u00e9"))
  expect_identical(correct_interleave(u, "caf", latin1("\u00e9")), NA_character_)
  expect_identical(Encoding(correct_interleave(l, latin1("\u00e9"), "caf")), c("unknown", "latin1"))
})

test_that("correct_interleave_list() works position by position", {
  out <- correct_interleave_list(c(t1 = "ab12", t2 = "34cd"), list("ab", "cd"), list("12", "34"))
  expect_identical(out, list(c("ab", "12"), c("34", "cd")))
  expect_identical(correct_interleave_list("ab12", list("ab"), list(12)), list(c("ab", "12")))
  # Both orders spell "ababab": the x-first one is the answer.
  expect_identical(correct_interleave_list(c("ababab", "yx"), list("ab", "x"), list("abab", "y")),
                   list(c("ab", "abab"), c("y", "x")))
  expect_identical(correct_interleave_list(character(), list("a"), list()), list())
  na2 <- list(NA_character_, NA_character_)
  expect_identical(correct_interleave_list(c("a", "b"), list("a", "b", "c"), list("x", "y")), na2)
  expect_identical(correct_interleave_list(c("a", "b"), list("a", "b"), list("x")), na2)
  expect_identical(correct_interleave_list(c("a", "b"), list(NULL, NULL), list(sum)), na2)
  expect_not_compatible(correct_interleave_list(c("a", "b"), list("a", NULL), list("b", "c")),
                        "not compatible with STRSXP")
  boom <- with_as_character(function(x, ...) stop("second first"))
  expect_cpp_error(correct_interleave_list("a", list(NULL), list(boom)), "Rcpp::eval_error", "second first")
})

test_that("interleaving leaves its inputs as they were", {
  x <- list(c(a = "1", b = "2"), "3")
  y <- list(c("x", "y"), 4:5)
  copies <- unserialize(serialize(list(x, y), NULL))
  interleave_string_list(x, y)
  correct_interleave_list(c("1x2y", "435"), x, y)
  expect_identical(list(x, y), copies)
})

test_that("interleave_strings() and correct_interleave() convert y first, x next, the target last", {
  seen <- character()
  spy <- function(tag) with_as_character(function(x, ...) {
    seen <<- c(seen, tag)
    tag
  })
  expect_identical(interleave_strings(spy("x"), spy("y")), c("x", "y"))
  expect_identical(seen, c("y", "x"))
  seen <- character()
  expect_identical(correct_interleave("yx", spy("x"), spy("y")), c("y", "x"))
  expect_identical(seen, c("y", "x"))
  seen <- character()
  expect_cpp_error(correct_interleave(NA, spy("x"), spy("y")), "Rcpp::not_compatible", "expecting a string")
  expect_identical(seen, c("y", "x"))
})

test_that("an interrupt is acted on at once while a long target is copied or compared", {
  skip_if_not(identical(Sys.getenv("TARNBECK_TEST_LARGE"), "true"), "set TARNBECK_TEST_LARGE=true (needs 3 GiB)")
  skip_on_os("windows")
  # A target of a gigabyte copied though an empty vector of pieces needs no
  # comparison; and many times that target compared with pieces that spell
  # all of it, two long ones or many shorter ones.
  expect_interrupted_soon(
    c("big <- strrep('a', 1e9)",
      "half <- strrep('a', 5e8)",
      "many <- rep(strrep('a', 1e6), 500)"),
    list(`copy of the target` = "correct_interleave(big, big, character())",
         `comparison with long pieces` = "correct_interleave_list(rep(big, 20), rep(list(half), 20), rep(list(half), 20))",
         `comparison with many pieces` = "correct_interleave_list(rep(big, 40), rep(list(many), 40), rep(list(many), 40))")
  )
})
