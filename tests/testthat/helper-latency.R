# How soon long work acts on a user interrupt: in a child R process, which
# runs the lines `setup`, then each call of `calls` (named R expressions, as
# text) while another process sends it SIGINT after 0.2 s, and reports for
# each whether the call was interrupted and how many seconds after the
# signal R acted on it.
interrupt_latency <- function(setup, calls) {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c(
    "library(tarnbeck)",
    setup,
    "run <- function(label, f) {",
    "  stamp <- tempfile()",
    "  system2('sh', c('-c', shQuote(sprintf('sleep 0.2; date +%%s.%%N > %s; kill -INT %d', stamp, Sys.getpid()))), wait = FALSE)",
    "  got <- tryCatch({ f(); 'finished' }, interrupt = function(i) 'interrupted')",
    "  caught <- as.numeric(Sys.time())",
    "  while (!file.exists(stamp) || length(readLines(stamp)) == 0) Sys.sleep(0.05)",
    "  cat(label, got, caught - as.numeric(readLines(stamp)), '\\n', sep = '\\t')",
    "}",
    sprintf("run(%s, function() %s)", vapply(names(calls), deparse, ""), unlist(calls))
  ), script)
  out <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", script), stdout = TRUE,
                 env = paste0("R_LIBS=", paste(.libPaths(), collapse = .Platform$path.sep)))
  rows <- strsplit(grep("\t", out, value = TRUE), "\t")
  data.frame(call = vapply(rows, `[[`, "", 1), outcome = vapply(rows, `[[`, "", 2),
             seconds = as.numeric(vapply(rows, `[[`, "", 3)))
}

# Expects every call of `calls` to be interrupted, well within `bound`
# seconds of the signal.
expect_interrupted_soon <- function(setup, calls, bound = 0.5) {
  got <- interrupt_latency(setup, calls)
  testthat::expect_identical(got$call, names(calls))
  for (i in seq_len(nrow(got))) {
    testthat::expect_identical(got$outcome[[i]], "interrupted", label = got$call[[i]])
    testthat::expect_lt(got$seconds[[i]], bound, label = got$call[[i]])
  }
}
