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
reporter <- if (isatty(stdout())) ProgressReporter$new(show_praise = FALSE) else SummaryReporter$new(show_praise = FALSE)
stderr_log <- file(tempfile("tarnbeck-stderr-"), open = "w+")
sink(stderr_log, type = "message")
results <- tryCatch(
  test_dir(dir, package = "tarnbeck", load_package = "installed", filter = filter,
           reporter = reporter,
           stop_on_failure = FALSE, stop_on_warning = FALSE),
  finally = sink(type = "message")
)
stderr_lines <- readLines(stderr_log)
close(stderr_log)
writeLines(stderr_lines, stderr())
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
