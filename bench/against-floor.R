# tarnbeck against the C floors (bench/floor.c) alone, on every workload of
# bench/run.R (the same inputs: its workload section is run as it stands),
# timed with bench::mark in turns; prints one table of medians and their
# ratio.
# Pinning is the caller's, one fresh process per run, for instance
#
#   for run in 1 2 3; do taskset -c 11 Rscript bench/against-floor.R; done
#
# TARNBECK_BENCH_ONLY=op1,op2: those operations alone, as for bench/run.R.
# TARNBECK_FLOOR_SECONDS: bench::mark's min_time per contender, 0.5 unless
# set. An argument, when given, is a CSV file the table is also written to.

source(file.path("bench", "common.R"))
suppressPackageStartupMessages(library(bench))
floors <- load_floors()

# The workloads, exactly as bench/run.R makes them (each block with its seed).
lines <- readLines(file.path("bench", "run.R"))
from <- grep("^# ---- Workloads", lines)
to <- grep("^# ---- Timing", lines)
eval(parse(text = lines[from:(to - 1)]))

only <- strsplit(Sys.getenv("TARNBECK_BENCH_ONLY"), ",", fixed = TRUE)[[1]]
blocks <- seq_along(pending)
if (length(only)) blocks <- Filter(function(i) any(pending[[i]]$operations %in% only), blocks)
min_time <- as.numeric(Sys.getenv("TARNBECK_FLOOR_SECONDS", "0.5"))
rounds <- 4
# The two contenders take turns, each round one bench::mark of each (in
# alternating order), after a collection, so that neither meets the garbage
# the other left more often; the median is over all iterations of all rounds.
time_one <- function(w) {
  if (!identical(w$floor(), w$tarnbeck())) stop("the C floor differs from tarnbeck on ", w$operation, ", ", w$label)
  f_tarnbeck <- w$tarnbeck
  f_floor <- w$floor
  times <- list(tarnbeck = numeric(), floor = numeric())
  for (r in seq_len(rounds)) {
    for (who in if (r %% 2) c("tarnbeck", "floor") else c("floor", "tarnbeck")) {
      gc(verbose = FALSE)
      m <- if (who == "tarnbeck") {
        bench::mark(f_tarnbeck(), check = FALSE, memory = FALSE, filter_gc = FALSE,
                    min_time = min_time / rounds, max_iterations = 1e7, time_unit = "s")
      } else {
        bench::mark(f_floor(), check = FALSE, memory = FALSE, filter_gc = FALSE,
                    min_time = min_time / rounds, max_iterations = 1e7, time_unit = "s")
      }
      times[[who]] <- c(times[[who]], as.numeric(m$time[[1]]))
    }
  }
  data.frame(operation = w$operation, workload = w$label, tarnbeck_s = stats::median(times$tarnbeck),
             floor_s = stats::median(times$floor))
}
# Each block's input made just before its workloads are timed, and let go
# after, as bench/run.R does.
rows <- list()
for (i in blocks) {
  made <- build(i)
  if (length(only)) made <- Filter(function(w) w$operation %in% only, made)
  rows <- c(rows, lapply(made, time_one))
  rm(made)
  invisible(gc())
}
table <- do.call(rbind, rows)
table$ratio <- table$tarnbeck_s / table$floor_s

options(width = 200)
show <- table
show$tarnbeck <- format(as_bench_time(show$tarnbeck_s))
show$floor <- format(as_bench_time(show$floor_s))
show$ratio <- sprintf("%.2f", show$ratio)
print(show[c("operation", "workload", "tarnbeck", "floor", "ratio")], right = FALSE, row.names = FALSE)
args <- commandArgs(trailingOnly = TRUE)
if (length(args)) utils::write.csv(table, args[[1]], row.names = FALSE)
