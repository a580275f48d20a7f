# Routines called from R code that a routine's conversion runs, nested to
# depths on both sides of 64, in a child R process, since a fault here can
# crash R. At every level the conversion also removes empty strings, with
# more strings kept than a first buffer holds (under gctorture at the
# innermost level), and the whole chain then fails or is interrupted from
# its innermost level.

test_that("routines nested to any depth give their results, errors and interrupts", {
  skip_on_cran()
  skip_on_os("windows")
  skip_if(identical(Sys.getenv("TARNBECK_VALGRIND"), "true"), "too slow under valgrind")
  depths <- c(1, 63, 64, 65, 130)
  got <- in_child(c(
    sprintf("depths <- c(%s)", paste(depths, collapse = ", ")),
    "log_file <- tempfile()",
    "log <- file(log_file, open = 'w')",
    "sink(log, type = 'message')",
    "strings <- c(a = 'a', b = 'b', c = 'c')[rep(1:3, length.out = 3000)]",
    "mixed <- c(z = '', strings, y = '')",
    "registerS3method('as.character', 'tarnbeck_nest', function(x, ...) {",
    "  k <- attr(x, 'depth')",
    "  if (k == 0) {",
    "    switch(attr(x, 'end'), value = return('0'), error = stop('innermost'),",
    "           interrupt = signalCondition(structure(class = c('interrupt', 'condition'), list())))",
    "  }",
    "  if (k == 1) gctorture(TRUE)",
    "  kept <- remove_empty_strings(list(mixed))[[1]]",
    "  gctorture(FALSE)",
    "  inner <- structure(1, class = 'tarnbeck_nest', depth = k - 1, end = attr(x, 'end'))",
    "  c(paste_collapse(inner, '-'), if (identical(kept, strings)) as.character(k) else 'wrong removal')",
    "})",
    "chain <- function(d, end) paste_collapse(structure(1, class = 'tarnbeck_nest', depth = d, end = end), '-')",
    "out <- lapply(depths, function(d) list(",
    "  value = chain(d, 'value'),",
    "  error = tryCatch(chain(d, 'error'), error = function(e) c(class(e)[[1]], conditionMessage(e))),",
    "  interrupt = tryCatch(chain(d, 'interrupt'), interrupt = function(i) 'interrupt', error = function(e) conditionMessage(e)),",
    "  after = paste_collapse(c('a', 'b'), '+')",
    "))",
    "sink(type = 'message')",
    "close(log)",
    "give(list(out = out, imbalances = grep('imbalance', readLines(log_file), value = TRUE)))"
  ), stack_kb = 2^18)
  # Some 90 KB of C stack per level, R's frames included.
  expect_true(is.list(got), info = if (is.character(got)) got)
  for (i in seq_along(depths)) {
    d <- depths[[i]]
    expect_identical(got$out[[i]], list(
      value = paste(0:d, collapse = "-"),
      error = c("Rcpp::eval_error", "innermost"),
      interrupt = "interrupt",
      after = "a+b"
    ), label = paste("nested", d, "deep"))
  }
  expect_identical(got$imbalances, character())
})

test_that("a call made from a conversion leaves the outer call's state as it found it", {
  skip_on_cran()
  skip_if(identical(Sys.getenv("TARNBECK_VALGRIND"), "true"), "too slow under valgrind")
  # The nested call's own state is garbage once it returns: collected, and
  # its memory handed to the user's next objects (a pairlist of some 2e6
  # cells reuses it reliably). The outer call goes on converting elements
  # and must not write there. In a child R, since such a write can crash R.
  got <- in_child(c(
    "keep <- NULL",
    "registerS3method('as.character', 'tarnbeck_nested', function(x, ...) {",
    "  r <- paste_collapse(c('a', 'b'), '-')",
    "  invisible(gc())",
    "  keep <<- as.pairlist(as.list(1:2000000))",
    "  r",
    "})",
    "x <- c(list(structure(1, class = 'tarnbeck_nested')), as.list(1:3))",
    "out <- paste_collapse_list(x, '-')",
    "give(list(out = out, intact = identical(unlist(as.list(keep)), 1:2000000)))"
  ))
  expect_identical(got, list(out = c("a-b", "1", "2", "3"), intact = TRUE))
})
