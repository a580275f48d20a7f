# What becomes of a user interrupt (Ctrl-C, SIGINT) during a call, on each
# path it can take, three times each:
#
#   * caught by tryCatch(interrupt = ): the call ends at once, with no value;
#   * resumed by a calling handler (invokeRestart("resume")) while the
#     compiled loop runs: R goes on where it was, so the call finishes and
#     returns its whole result;
#   * resumed by a calling handler while the call is in R code it runs for
#     a conversion (an as.character() method): the call ends with the error
#     "the call was interrupted".
#
# The long call joins 2 * 10^4 vectors of 10^4 strings (a few seconds);
# the interrupt is sent half a second in. Linux and macOS (kill -INT).
#
#   Rscript bench/interrupts.R       (writes bench/interrupts.csv)
suppressPackageStartupMessages(library(tarnbeck))

x <- rep(list(rep("abcd", 1e4)), 2e4)
signal_soon <- function() system(sprintf("(sleep 0.5; kill -INT %d)", Sys.getpid()), wait = FALSE)
timed <- function(expr) {
  start <- Sys.time()
  value <- expr
  list(value = value, seconds = as.numeric(difftime(Sys.time(), start, units = "secs")))
}
outcome <- function(v) {
  if (is.character(v) && length(v) == length(x)) sprintf("returned its whole result (%d strings)", length(v))
  else as.character(v)[[1]]
}

# An object whose as.character() method is where the interrupt arrives.
registerS3method("as.character", "tarnbeck_slow", function(x, ...) {
  Sys.sleep(2)
  "converted"
})
slow <- structure(1, class = "tarnbeck_slow")

rows <- list()
for (round in 1:3) {
  signal_soon()
  caught <- timed(tryCatch(paste_collapse_list(x, "-"), interrupt = function(i) "interrupt condition caught"))
  signal_soon()
  resumed <- timed(tryCatch(
    withCallingHandlers(paste_collapse_list(x, "-"), interrupt = function(i) invokeRestart("resume")),
    error = conditionMessage))
  signal_soon()
  in_r <- timed(tryCatch(
    withCallingHandlers(paste_collapse(slow, "-"), interrupt = function(i) invokeRestart("resume")),
    error = function(e) paste0("error: ", conditionMessage(e))))
  rows[[round]] <- data.frame(
    round = round,
    path = c("caught by tryCatch()", "resumed, in the compiled loop", "resumed, in a conversion's R code"),
    outcome = c(outcome(caught$value), outcome(resumed$value), outcome(in_r$value)),
    seconds = c(caught$seconds, resumed$seconds, in_r$seconds)
  )
}
results <- do.call(rbind, rows)
utils::write.csv(results, file.path("bench", "interrupts.csv"), row.names = FALSE)
print(results, row.names = FALSE)
