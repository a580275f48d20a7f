# How bench/run.R and bench/per-call.R time a call, so that the two give one
# figure for one call: batches of calls timed with bench::hires_time(), the
# collections the calls cause included.

# Seconds per call of each of `fns`: rounds of one sample each, in a new
# random order every round, until `budget` seconds have passed (at least 5
# rounds). A sample runs enough calls to last about a millisecond.
alternate <- function(fns, budget) {
  # The batch size from a batch, grown tenfold until it lasts 0.2 ms, after
  # one call to warm up: a single call's time is mostly noise for a call of
  # a microsecond, and one collection landing in it made the batches of the
  # smallest inputs far too short.
  reps <- vapply(fns, function(f) {
    f()
    n <- 1
    repeat {
      t0 <- hires_time()
      for (r in seq_len(n)) f()
      t <- hires_time() - t0
      if (t >= 2e-4 || n >= 1e4) break
      n <- n * 10
    }
    max(1, min(1e4, floor(1e-3 * n / t)))
  }, numeric(1))
  samples <- list()
  start <- hires_time()
  repeat {
    round <- numeric(length(fns))
    for (j in sample(length(fns))) {
      f <- fns[[j]]
      t0 <- hires_time()
      for (r in seq_len(reps[[j]])) f()
      round[[j]] <- (hires_time() - t0) / reps[[j]]
    }
    samples[[length(samples) + 1]] <- round
    if (length(samples) >= 5 && hires_time() - start > budget) break
    if (length(samples) >= 200) break
  }
  do.call(rbind, samples)
}
