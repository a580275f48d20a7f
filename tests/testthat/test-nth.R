test_that("the position counts from the start, or from each vector's end", {
  num <- list(c(1, 2, 3), c(4, 5))
  chr <- list(c("a1", "a2", "a3"), c("b1", "b2"))
  cases <- list(
    list(2, c(2, 5), c("a2", "b2")),
    list(3, c(3, NA), c("a3", NA)),
    list(-1, c(3, 5), c("a3", "b2")),
    list(-3, c(1, NA), c("a1", NA)),
    list(-4, c(NA, NA), c(NA, NA)),
    list(0, c(NA, NA), c(NA, NA)),
    list(.Machine$integer.max, c(NA, NA), c(NA, NA)),
    list(-.Machine$integer.max, c(NA, NA), c(NA, NA)),
    list(NA_integer_, c(NA, NA), c(NA, NA))
  )
  for (case in cases) {
    label <- paste("position", case[[1]])
    out <- nth_elem_num(num, case[[1]])
    expect_identical(out, as.double(case[[2]]), label = label)
    # expect_identical() takes NaN for NA: the missing value is R's NA.
    expect_identical(is.nan(out), rep(FALSE, 2), label = label)
    expect_identical(nth_elem_chr(chr, case[[1]]), as.character(case[[3]]), label = label)
  }
})

test_that("empty lists and empty elements give NA or nothing", {
  expect_identical(nth_elem_num(list(), 1), double())
  expect_identical(nth_elem_chr(list(), -1), character())
  expect_identical(nth_elem_num(list(double(), integer(), 1), 1), c(NA, NA, 1))
  expect_identical(nth_elem_chr(list(character(), "x"), -1), c(NA, "x"))
})

test_that("values are copied exactly and names are not carried", {
  special <- c(NA, NaN, -0, Inf)
  out <- nth_elem_num(list(a = special[1], b = special[2], c = special[3], d = special[4]), 1)
  expect_null(names(out))
  expect_identical(out, special)
  expect_true(is.nan(out[2]))
  expect_false(is.nan(out[1]))
  expect_identical(1 / out[3], -Inf)
  expect_identical(writeBin(out, raw()), writeBin(special, raw()))

  u <- "\u00e9"
  l <- latin1("\u00e8")
  out <- nth_elem_chr(list(x = c(u, l), y = NA_character_), -1)
  expect_identical(Encoding(out[1]), "latin1")
  expect_identical(out, c(l, NA))
  expect_null(attributes(out))
})

test_that("list elements are converted before the position is applied", {
  expect_identical(nth_elem_num(list(1:3, c(TRUE, NA), c(FALSE, TRUE)), -1), c(3, NA, 1))
  expect_identical(nth_elem_chr(list(c(1.5, 2), 1:3, quote(s), factor("f")), 1), c("1.5", "1", "s", "f"))
  for (n in list(1, 0, NA, -100)) {
    info <- paste("position", n)
    expect_not_compatible(nth_elem_num(list(1, "2"), n), "not compatible with requested type", info = info)
    expect_not_compatible(nth_elem_num(list(1, NULL), n), "not compatible with requested type", info = info)
    expect_not_compatible(nth_elem_chr(list("a", NULL), n), "not compatible with STRSXP", info = info)
    expect_not_compatible(nth_elem_chr(list("a", list("b")), n), "not compatible with STRSXP", info = info)
  }
  boom <- with_as_character(function(x, ...) stop("no text"))
  expect_cpp_error(nth_elem_chr(list(boom, NULL), 1), "Rcpp::eval_error", "no text")
})

test_that("the list itself may be any object that as.list accepts", {
  expect_identical(nth_elem_num(c(a = 1, b = 2), 1), c(1, 2))
  expect_identical(nth_elem_chr(c("x", "y"), -1), c("x", "y"))
  expect_identical(nth_elem_num(NULL, 1), double())
})

test_that("long lists of mixed elements give what R gives, element by element", {
  # Longer than one slice of work, with runs of plain vectors broken by
  # elements that need converting or have no data array at hand (compact
  # sequences), at the start, the end and between runs.
  local_seed(3)
  n <- 40000
  kind <- sample(c("dbl", "dbl", "dbl", "int", "lgl", "seq", "empty"), n, replace = TRUE)
  kind[c(1, n)] <- "seq"
  num <- lapply(seq_len(n), function(i) {
    switch(kind[i],
      dbl = runif(i %% 4 + 1),
      int = seq_len(i %% 3 + 1) + 0L,
      lgl = c(TRUE, NA)[seq_len(i %% 2 + 1)],
      seq = as.numeric(seq_len(i %% 5 + 1)),
      empty = double()
    )
  })
  chr <- lapply(seq_along(num), function(i) {
    if (kind[i] == "dbl") as.character(num[[i]]) else num[[i]]
  })
  pick <- function(v, k) {
    m <- length(v)
    j <- if (k >= 0) k else m + k + 1
    if (j >= 1 && j <= m) v[[j]] else NA
  }
  for (k in c(-1, 2)) {
    label <- paste("position", k)
    expect_identical(nth_elem_num(num, k), vapply(num, function(v) as.double(pick(v, k)), 0), label = label)
    expect_identical(nth_elem_chr(chr, k), vapply(chr, function(v) as.character(pick(v, k)), ""), label = label)
  }
})

test_that("the position is converted before the list, so its refusal comes first", {
  seen <- character()
  registerS3method("as.list", "tarnbeck_spy_list", function(x, ...) {
    seen <<- c(seen, "as.list")
    list("a")
  })
  spy <- structure(1, class = "tarnbeck_spy_list")
  expect_not_compatible(nth_elem_chr(spy, "x"), "not compatible with requested type")
  expect_not_compatible(nth_elem_num(spy, list(1)), "not compatible with requested type")
  expect_identical(seen, character())
})

test_that("an element without a class gives what converting all of it and picking gives", {
  # The value and the warnings of `expr`.
  outcome <- function(expr) {
    warnings <- character()
    value <- withCallingHandlers(expr, warning = function(w) {
      warnings <<- c(warnings, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
    list(value = value, warnings = warnings)
  }
  pick <- function(v, k) {
    i <- if (k >= 0) k else length(v) + k + 1
    if (i >= 1 && i <= length(v)) v[[i]] else v[NA_integer_][1]
  }
  cplx <- function(re, im) complex(real = re, imaginary = im)
  elements <- list(
    logical = c(TRUE, NA, FALSE),
    integer = c(1L, NA, -2147483647L),
    double = c(1.5, NA, NaN, Inf, -Inf, -0, 1e-300, 0.1 + 0.2, 123456789012345678, 1 / 3),
    complex_real = c(1 + 0i, NA, cplx(Inf, 0), cplx(-0, 0)),
    complex_imaginary_last = c(1 + 0i, 2 + 0i, 3 + 1i),
    complex_imaginary_first = c(0 + 1i, 2 + 0i, NA),
    complex_nan_beside_imaginary = c(cplx(NaN, 1), 2 + 0i),
    complex_imaginary_nan = c(cplx(1, NaN), 2 + 0i),
    complex_na_then_imaginary = c(NA, cplx(NaN, 0), 5 - 2i),
    raw = as.raw(c(0, 10, 255))
  )
  for (name in names(elements)) {
    x <- elements[[name]]
    for (k in c(1L, 2L, -1L, 0L, length(x) + 1L)) {
      label <- sprintf("%s, position %d", name, k)
      expect_identical(outcome(nth_elem_num(list(x), k)), outcome(pick(as.numeric(x), k)), label = label)
      expect_identical(outcome(nth_elem_chr(list(x), k)), outcome(pick(as.character(x), k)), label = label)
    }
  }
  expect_identical(outcome(nth_elem_num(list(c(1 + 0i, 2 + 3i)), 1))$warnings,
                   "imaginary parts discarded in coercion")
})

test_that("a classed element is converted whole, through its method", {
  seen <- integer()
  registerS3method("as.character", "tarnbeck_whole", function(x, ...) {
    seen <<- c(seen, length(x))
    paste0("w", seq_along(x))
  })
  x <- structure(1:5, class = "tarnbeck_whole")
  expect_identical(nth_elem_chr(list(x, 1:5), -1), c("w5", "5"))
  expect_identical(seen, 5L)
  expect_identical(nth_elem_chr(list(factor(c("p", "q")), as.Date("2026-12-25")), -1), c("q", "2026-12-25"))
  expect_identical(nth_elem_num(list(factor(c("p", "q")), as.Date("2026-12-25")), -1), c(2, 20812))
})

test_that("one value of a long element is read without converting the rest", {
  skip_on_cran()
  skip_if_not(file.exists("/proc/self/status"), "needs /proc")
  # In a child R process: how far each call raises the process's peak of
  # virtual memory. Converting the whole element would take hundreds of MB.
  got <- in_child(c(
    "peak <- function() as.numeric(gsub('[^0-9]', '', grep('^VmPeak', readLines('/proc/self/status'), value = TRUE)))",
    "raws <- list(raw(5e7))",
    "doubles <- list(as.double(seq_len(1e7)))",
    "cplx <- list(complex(1e7))",
    "growth <- function(f) { before <- peak(); f(); (peak() - before) / 1024 }",
    "# From the smallest whole conversion up: memory freed stays under the peak.",
    "give(c(",
    "  complex = growth(function() nth_elem_num(cplx, -1)),",
    "  raw = growth(function() nth_elem_num(raws, -1)),",
    "  double = growth(function() nth_elem_chr(doubles, 1)),",
    "  values = nth_elem_num(raws, -1) + as.numeric(nth_elem_chr(doubles, 1)) + nth_elem_num(cplx, 1)",
    "))"
  ))
  expect_type(got, "double")
  expect_identical(unname(got[["values"]]), 1)
  for (name in c("raw", "double", "complex")) expect_lt(got[[name]], 32, label = name)
})
