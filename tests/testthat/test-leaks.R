# Failed calls must leave nothing preserved or allocated behind them, and must
# leave the random-number scope.

cells_in_use <- function() {
  gc()
  sum(gc()[, "used"])
}

test_that("failing calls leave memory flat", {
  n <- as.integer(Sys.getenv("TARNBECK_LEAK_CALLS", "100000"))
  fails <- list(
    function() paste_collapse("a", c("x", "y")),
    function() paste_collapse_list(list("a", "b", NULL), "-"),
    function() nth_elem_num(list(1, 2, "3"), 1),
    function() remove_empty_strings(list(1, "", sum)),
    function() correct_interleave_list("a", list(1), list(NULL))
  )
  for (f in fails) try(f(), silent = TRUE)
  before <- cells_in_use()
  for (i in seq_len(n)) {
    tryCatch(fails[[i %% length(fails) + 1]](), error = function(e) NULL)
  }
  after <- cells_in_use()
  # One leaked object per call would be n cells at the very least.
  expect_lt(after - before, n / 100)
})

test_that("the random-number state survives failing calls", {
  local_seed(42)
  expected <- runif(5)
  set.seed(42)
  for (i in 1:1000) {
    tryCatch(paste_collapse_list(list("a", NULL), "-"), error = function(e) NULL)
    tryCatch(nth_elem_chr(list("a"), "x"), error = function(e) NULL)
  }
  expect_true(exists(".Random.seed", envir = globalenv()))
  expect_identical(runif(5), expected)
})

test_that("unloading and loading the library again leaves memory flat", {
  skip_on_cran()
  grown <- in_child(c(
    'lib <- dirname(find.package("tarnbeck"))',
    'cycle <- function() {',
    '  library.dynam.unload("tarnbeck", file.path(lib, "tarnbeck"))',
    '  library.dynam("tarnbeck", "tarnbeck", lib)',
    '}',
    'cells <- function() { gc(); sum(gc()[, "used"]) }',
    'for (i in 1:5) cycle()',
    'before <- cells()',
    'for (i in 1:200) cycle()',
    'give(cells() - before)'
  ))
  # R itself keeps some 20 cells per load; what the library kept per load
  # was some 700.
  expect_lt(grown, 200 * 100)
})
