# Every routine once, and every kind of failure once, with a garbage
# collection at every allocation: an object that is not protected while R
# allocates is collected at once and the result comes out wrong (or R
# crashes). Slow, so run by `make gctorture`.

torture <- function(expr) {
  gctorture(TRUE)
  on.exit(gctorture(FALSE))
  expr
}

test_that("every routine gives its result under gctorture", {
  skip_if_not(identical(Sys.getenv("TARNBECK_GCTORTURE"), "true"), "run by make gctorture")
  nums <- list(1:3, c(TRUE, FALSE), 4:6 + 0i)
  chr <- list(1:2, c(2.5, 3.5), c(TRUE, NA))
  chr2 <- list(3L, 4:5, FALSE)
  cases <- list(
    list(quote(paste_collapse(1:3, "-")), "1-2-3"),
    list(quote(paste_collapse_list(chr, "+")), c("1+2", "2.5+3.5", "TRUE+NA")),
    list(quote(interleave_strings(1:2, 3L)), c("1", "3", "2")),
    # One argument converted, the other as it is, each way round; the same
    # for the elements of a pair.
    list(quote(interleave_strings(c("a", "b"), 3:4)), c("a", "3", "b", "4")),
    list(quote(interleave_strings(1:2, c("c", "d"))), c("1", "c", "2", "d")),
    list(quote(interleave_string_list(list("a", 1L), list(2L, "b"))), list(c("a", "2"), c("1", "b"))),
    # Every argument converted, each into a slot of its own.
    list(quote(correct_interleave_list(c(12, 34), c("1", "3"), c("2", "4"))), list(c("1", "2"), c("3", "4"))),
    list(quote(correct_interleave_list(c("a2", "1b"), list("a", 1L), list(2L, "b"))), list(c("a", "2"), c("1", "b"))),
    list(quote(interleave_string_list(chr, chr2)),
         list(c("1", "3", "2"), c("2.5", "4", "3.5", "5"), c("TRUE", "FALSE", NA))),
    list(quote(correct_interleave("312", 1:2, 3L)), NA_character_),
    list(quote(correct_interleave("132", 1:2, 3L)), c("1", "3", "2")),
    list(quote(correct_interleave_list(c("132", "42.553.5", "TRUEFALSENA"), chr, chr2)),
         list(c("1", "3", "2"), c("4", "2.5", "5", "3.5"), c("TRUE", "FALSE", NA))),
    list(quote(nth_elem_num(nums, -1)), c(3, 0, 6)),
    list(quote(nth_elem_chr(chr, 2.9)), c("2", "3.5", NA)),
    list(quote(remove_empty_strings(list(1:2, c(TRUE, NA), factor(c("", "f"))))),
         list(c("1", "2"), c("TRUE", NA), "f")),
    # More strings kept than the walk has room for without allocating.
    list(quote(remove_empty_strings(list(c("", 1:600)))), list(as.character(1:600))),
    list(quote(paste_collapse(c(iconv("caf\u00e9", "UTF-8", "latin1"), 1:2), "-")), "caf\u00e9-1-2"),
    # Symbols made strings of their names, in every place that takes a
    # character vector.
    list(quote(paste_collapse(quote(abc), "-")), "abc"),
    list(quote(interleave_strings(quote(a), quote(b))), c("a", "b")),
    list(quote(interleave_strings(1:2, quote(b))), c("1", "b", "2")),
    list(quote(correct_interleave("ba", quote(a), quote(b))), c("b", "a")),
    list(quote(interleave_string_list(list(quote(a)), list(quote(b)))), list(c("a", "b"))),
    list(quote(correct_interleave_list("ba", list(quote(a)), list(quote(b)))), list(c("b", "a"))),
    list(quote(paste_collapse_list(list(quote(a), 1L), "-")), c("a", "1")),
    list(quote(nth_elem_chr(list(quote(a), 1L), 1)), c("a", "1")),
    list(quote(remove_empty_strings(list(quote(a), c("", "b")))), list("a", "b")),
    # Both of a pair converted, read in the order that does not lead.
    list(quote(correct_interleave("3142", 1:2, 3:4)), c("3", "1", "4", "2")),
    list(quote(correct_interleave_list("3142", list(1:2), list(3:4))), list(c("3", "1", "4", "2"))),
    # Names of the strings kept, read and rebuilt.
    list(quote(remove_empty_strings(list(c(a = "", b = "x", c = "y"), c(d = "z", e = "")))),
         list(c(b = "x", c = "y"), c(d = "z"))),
    list(quote(remove_empty_strings(list(p = c(a = "", b = "x"), q = 1:2))), list(p = c(b = "x"), q = c("1", "2"))),
    # NA answers: lengths that differ, and orders that spell nothing.
    list(quote(interleave_strings("a", c("b", "c", "d"))), NA_character_),
    list(quote(interleave_string_list(list("a", "b"), list("c"))), list(NA_character_, NA_character_)),
    list(quote(interleave_string_list(list("a", 1:3), list("b", 1L))), list(c("a", "b"), NA_character_)),
    list(quote(correct_interleave_list(c("ab", "cd"), list("a"), list("b", "d"))), list(NA_character_, NA_character_)),
    list(quote(correct_interleave_list(c("ab", "x"), list("a", 1L), list("b", 2L))), list(c("a", "b"), NA_character_)),
    # Translated joins: latin1 pieces, a latin1 separator, in a list.
    list(quote(paste_collapse(c("a", "b"), iconv("\u00e9", "UTF-8", "latin1"))), "a\u00e9b"),
    list(quote(paste_collapse_list(list(c(iconv("\u00e9", "UTF-8", "latin1"), "b"), "c", 1:2), "-")),
         c("\u00e9-b", "c", "1-2")),
    # Coercions of nth_elem_num(): raw, a factor, complex with an imaginary
    # part (whose warning R words).
    list(quote(nth_elem_num(list(as.raw(7), factor("q"), c(1i, 2)), -1)), c(7, 1, 2))
  )
  for (case in cases) {
    expect_identical(suppressWarnings(torture(eval(case[[1]]))), case[[2]], label = deparse(case[[1]]))
  }
})

test_that("every kind of failure is reported intact under gctorture", {
  skip_if_not(identical(Sys.getenv("TARNBECK_GCTORTURE"), "true"), "run by make gctorture")
  boom <- with_as_character(function(x, ...) stop("boom"))
  stopper <- with_as_character(function(x, ...) {
    signalCondition(structure(class = c("interrupt", "condition"), list()))
  })
  noisy <- with_as_character(function(x, ...) warning("careful"))
  registerS3method("as.list", "tarnbeck_torture_list", function(x, ...) stop("no"))
  bad_list <- structure(1, class = "tarnbeck_torture_list")

  catch <- function(expr) {
    tryCatch(expr, error = function(e) list(class(e), conditionMessage(e), conditionCall(e)),
             interrupt = function(i) "interrupt", warning = function(w) conditionMessage(w))
  }
  cases <- list(
    quote(paste_collapse("a", c("x", "y"))),
    quote(paste_collapse("a", 1)),
    quote(paste_collapse_list(list(1, 2, NULL), "-")),
    quote(paste_collapse_list(bad_list, "-")),
    quote(paste_collapse(boom, "-")),
    quote(paste_collapse(stopper, "-")),
    quote(paste_collapse(noisy, "-")),
    quote(nth_elem_num(list(1, 2), "1")),
    quote(nth_elem_num(list(1, 2), NULL)),
    quote(nth_elem_num(list(1, 2, "3"), 1))
  )
  for (expr in cases) {
    expected <- catch(eval(expr))
    expect_identical(torture(catch(eval(expr))), expected, label = deparse(expr))
  }
})

test_that("results, messages and names stay intact when R reuses what it collected", {
  skip_if_not(identical(Sys.getenv("TARNBECK_GCTORTURE"), "true"), "run by make gctorture")
  # R hands a collected object's memory to a later allocation: allocate a
  # lot after each call, then look at what it gave.
  churn <- function() {
    junk <- NULL
    for (i in 1:2000) junk <- list(as.character(i), c(i, i), paste0("z", i), list(i))
    invisible(junk)
  }
  count <- 0L
  # Error messages made afresh, so that no string of R's cache holds them
  # while the condition is built, and short, so that R may put one where a
  # collected vector of one string was.
  fresh <- with_as_character(function(x, ...) stop(paste0("f", count)))
  catch <- function(expr) tryCatch(expr, error = function(e) list(class(e)[[1]], conditionMessage(e)))
  cases <- list(
    list(quote(paste_collapse(c("a", "b"), "-")), function() "a-b"),
    list(quote(paste_collapse_list(list(c("a", "b"), 1:2), "+")), function() c("a+b", "1+2")),
    list(quote(nth_elem_num(list(1:3, c(2.5, 3)), 2)), function() c(2, 3)),
    list(quote(remove_empty_strings(list(c(a = "x", b = "", c = "y"), c(d = "", e = "z")))),
         function() list(c(a = "x", c = "y"), c(e = "z"))),
    list(quote(catch(paste_collapse("a", c("x", "y")))),
         function() list("Rcpp::not_compatible", paste("expecting a single", "value"))),
    list(quote(catch(nth_elem_num(list(1, "2"), 1))),
         function() list("Rcpp::not_compatible", paste("not compatible with", "requested type"))),
    list(quote(catch(paste_collapse_list(list("a", fresh), "-"))),
         function() list("Rcpp::eval_error", paste0("f", count)))
  )
  for (case in cases) {
    for (i in 1:3) {
      count <- count + 1L
      got <- torture(eval(case[[1]]))
      churn()
      expect_identical(got, case[[2]](), label = deparse(case[[1]]))
    }
  }
})

test_that("fresh short error messages stay intact under gctorture", {
  skip_if_not(identical(Sys.getenv("TARNBECK_GCTORTURE"), "true"), "run by make gctorture")
  # Each message is new and short: building the error allocates its string,
  # and R may put that where a collected vector of one string was. The
  # torture starts in the failing method, to keep each call cheap.
  count <- 0L
  fresh <- with_as_character(function(x, ...) {
    gctorture(TRUE)
    stop(sprintf("e%05d", count))
  })
  for (i in 1:20) {
    count <- i
    e <- tryCatch(paste_collapse(fresh, "-"), error = identity)
    gctorture(FALSE)
    junk <- lapply(1:2000, function(i) as.character(i))
    expect_identical(tryCatch(conditionMessage(e), error = function(e) "no message"), sprintf("e%05d", i),
                     info = paste("call", i))
  }
})

test_that("an error message that a method makes afresh is held until it reaches the caller", {
  skip_if_not(identical(Sys.getenv("TARNBECK_GCTORTURE"), "true"), "run by make gctorture")
  # A message no other object shares (R keeps one copy of equal strings):
  # only the call holds it.
  made <- new.env()
  made$n <- 0L
  registerS3method("conditionMessage", "tarnbeck_fresh_message", function(c) {
    made$n <- made$n + 1L
    paste0("fresh message ", made$n)
  })
  fresh <- with_as_character(function(x, ...) {
    stop(structure(class = c("tarnbeck_fresh_message", "error", "condition"), list(message = "", call = NULL)))
  })
  for (expr in list(quote(paste_collapse(fresh, "-")), quote(interleave_strings(fresh, "a")),
                    quote(nth_elem_chr(list("a", fresh), 1)))) {
    got <- torture(tryCatch(eval(expr), error = function(e) c(class(e)[[1]], conditionMessage(e))))
    expect_identical(got[[1]], "Rcpp::eval_error", label = deparse(expr))
    expect_match(got[[2]], "^fresh message [0-9]+$", label = deparse(expr))
  }
})
