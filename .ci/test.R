# Runs the testthat suite on the installed package and ends with the line
# "N passed, N failed", counted over all expectations. Exits non-zero on any
# failure or error.
#
#   Rscript .ci/test.R [test directory] [filter]
args <- commandArgs(trailingOnly = TRUE)
dir <- if (length(args) >= 1) args[[1]] else "tests/testthat"
filter <- if (length(args) >= 2) args[[2]] else NULL

Sys.setenv(NOT_CRAN = "true")
library(testthat)
library(tarnbeck)
# Run every test: a planted fault must show in the whole suite's count.
testthat::set_max_fails(Inf)
message("tarnbeck ", packageVersion("tarnbeck"), " from ", find.package("tarnbeck"),
        " with Rcpp ", packageVersion("Rcpp"), " from ", find.package("Rcpp"),
        " and testthat ", packageVersion("testthat"), " from ", find.package("testthat"))

# R reports a PROTECT imbalance only on the error stream ("Warning: stack
# imbalance in '.Call'"), never as a condition: keep that stream to look for
# it, and pass it on afterwards.
# A log (output not a terminal) gets one line per file, not a progress bar
# redrawn after every expectation.
#
# The suite signals interrupts on purpose, and testthat 3.2 and later answer
# each with a blank line on the output and "! Interrupting test: ..." on the
# error stream, which read as a failure and break the progress line. So the
# reporter writes to the process's output through a `cat` of its own (which
# shares the output's offset in a log file), while R's output is kept aside
# and passed on afterwards without blank lines, and those messages are
# dropped: a real interrupt ends Rscript anyway.
progress <- isatty(stdout())
own_output <- if (nzchar(Sys.which("cat"))) pipe("cat", open = "w") else stdout()
Reporter <- R6::R6Class("FlushedReporter", inherit = if (progress) ProgressReporter else SummaryReporter,
  public = list(
    cat_tight = function(...) { super$cat_tight(...); flush(self$out) },
    cat_line = function(...) { super$cat_line(...); flush(self$out) }
  )
)
reporter <- Reporter$new(show_praise = FALSE, file = own_output)
stdout_log <- file(tempfile("tarnbeck-stdout-"), open = "w+")
stderr_log <- file(tempfile("tarnbeck-stderr-"), open = "w+")
if (!identical(own_output, stdout())) sink(stdout_log)
sink(stderr_log, type = "message")
results <- tryCatch(
  test_dir(dir, package = "tarnbeck", load_package = "installed", filter = filter,
           reporter = reporter,
           stop_on_failure = FALSE, stop_on_warning = FALSE),
  finally = {
    sink(type = "message")
    if (!identical(own_output, stdout())) sink()
  }
)
if (!identical(own_output, stdout())) close(own_output)
stdout_lines <- readLines(stdout_log)
close(stdout_log)
writeLines(stdout_lines[nzchar(trimws(stdout_lines))])
stderr_lines <- readLines(stderr_log)
close(stderr_log)
writeLines(grep("^! Interrupting test: ", stderr_lines, value = TRUE, invert = TRUE), stderr())
imbalances <- grep("stack imbalance", stderr_lines, value = TRUE)

outcomes <- unlist(lapply(results, function(test) {
  vapply(test$results, function(e) {
    if (inherits(e, "expectation_success")) "passed"
    else if (inherits(e, c("expectation_failure", "expectation_error"))) "failed"
    else "other"
  }, character(1))
}))
passed <- sum(outcomes == "passed")
failed <- sum(outcomes == "failed")
skipped <- sum(vapply(results, function(test) {
  any(vapply(test$results, inherits, logical(1), "expectation_skip"))
}, logical(1)))
if (length(imbalances) > 0) {
  message(length(imbalances), " PROTECT imbalances reported, the first: ", imbalances[[1]])
  failed <- failed + length(imbalances)
}
cat(sprintf("\n%d passed, %d failed, %d skipped\n", passed, failed, skipped))
quit(status = if (failed > 0 || passed == 0) 1 else 0)
