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

test_that("every way a call can end leaves the random-number state as R would and frees the call's memory", {
  skip_on_cran()
  skip_on_os("windows")
  skip_if(identical(Sys.getenv("TARNBECK_VALGRIND"), "true"), "too slow under valgrind")
  skip_if_not(file.exists("/proc/self/status"), "reads /proc/self/status")
  skip_if(grepl("asan|valgrind", Sys.getenv("LD_PRELOAD")), "under a sanitizer")
  # Each call first joins 2 MB into the call's own buffer; then its second
  # element decides how the call ends. A buffer kept after the call would
  # be 2 MB of resident memory per call.
  got <- in_child(c(
    "rss <- function() { invisible(gc()); as.numeric(sub('[^0-9]*([0-9]+).*', '\\\\1', grep('^VmRSS:', readLines('/proc/self/status'), value = TRUE))) / 1024 }",
    "big <- rep(strrep('a', 1000), 2000)",
    "registerS3method('as.character', 'tb_boom', function(x, ...) stop('boom'))",
    "registerS3method('as.character', 'tb_stop', function(x, ...) { signalCondition(structure(class = c('interrupt', 'condition'), list())); 'x' })",
    "registerS3method('as.character', 'tb_warn', function(x, ...) { warning('careful'); 'x' })",
    "one <- function(cls) structure(1, class = cls)",
    "endings <- list(",
    "  'a value' = function() nchar(paste_collapse_list(list(big, 'a'), '-')),",
    "  'a refusal' = function() paste_collapse_list(list(big, sum), '-'),",
    "  'an R error in a conversion' = function() paste_collapse_list(list(big, one('tb_boom')), '-'),",
    "  'an interrupt in a conversion' = function() paste_collapse_list(list(big, one('tb_stop')), '-'),",
    # Pending when the call starts: its first interrupt check acts on it.
    "  'an interrupt in the compiled work' = function() { tools::pskill(Sys.getpid(), tools::SIGINT); paste_collapse_list(list(big, rep('a', 5e4)), '-') },",
    "  'a handler jumping to an outer restart' = function() withRestarts(",
    "    withCallingHandlers(paste_collapse_list(list(big, one('tb_warn')), '-'), warning = function(w) invokeRestart('skip')),",
    "    skip = function() 'skipped')",
    ")",
    # How the call ended, and whether an interrupt was acted on inside it
    # (R may act on a pending one before the call starts: tried again).
    "run <- function(f) {",
    "  for (try in 1:20) {",
    "    inside <- NA",
    "    got <- tryCatch({",
    "      value <- withCallingHandlers(f(), interrupt = function(i) {",
    "        inside <<- any(vapply(sys.calls(), function(cl) identical(cl[[1]], quote(paste_collapse_list)), NA))",
    "      })",
    # R acts on a pending interrupt here at the latest.
    "      Sys.sleep(0.001)",
    "      value",
    "    }, error = conditionMessage, interrupt = function(i) 'interrupt')",
    "    if (!isFALSE(inside)) return(got)",
    "  }",
    "  'the interrupt never landed in the call'",
    "}",
    "g <- globalenv()",
    "drop_seed <- function() if (exists('.Random.seed', g, inherits = FALSE)) rm('.Random.seed', envir = g)",
    "drop_seed(); invisible(runif(1)); fresh <- .Random.seed",
    "out <- lapply(endings, function(f) {",
    "  drop_seed()",
    "  got <- run(f)",
    "  seed <- if (exists('.Random.seed', g, inherits = FALSE)) get('.Random.seed', g)",
    "  created <- length(seed) == length(fresh) && identical(seed[[1]], fresh[[1]])",
    "  set.seed(3); before <- .Random.seed",
    "  run(f)",
    "  kept <- identical(.Random.seed, before)",
    # The call after it, with no state yet, creates it.
    "  drop_seed(); paste_collapse('a', '-')",
    "  next_created <- exists('.Random.seed', g, inherits = FALSE)",
    "  for (i in 1:5) run(f)",
    "  at <- rss()",
    "  for (i in 1:100) run(f)",
    "  list(got = got, created = created, kept = kept, next_created = next_created, grown = rss() - at)",
    "})",
    "give(out)"
  ))
  expect_true(is.list(got), info = if (is.character(got)) got)
  expected <- list("a value" = c(2001999L, 1L), "a refusal" = "not compatible with STRSXP", "an R error in a conversion" = "boom",
                   "an interrupt in a conversion" = "interrupt", "an interrupt in the compiled work" = "interrupt",
                   "a handler jumping to an outer restart" = "skipped")
  expect_identical(names(got), names(expected))
  for (label in names(got)) {
    case <- got[[label]]
    expect_identical(case$got, expected[[label]], label = label)
    expect_true(case$created, label = paste(label, "with no .Random.seed: one made"))
    expect_true(case$kept, label = paste(label, "with a .Random.seed: kept"))
    expect_true(case$next_created, label = paste(label, "then the next call makes one"))
    # 100 calls: a buffer kept per call would be 200 MiB.
    expect_lt(case$grown, 60, label = paste(label, "(resident MiB grown)"))
  }
})
