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
