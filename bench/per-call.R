# What one call costs, as a user meets it: small inputs, where the fixed cost
# of a call outweighs the work. Each round is a fresh R process, and every
# time includes the garbage collections the calls cause: batches of calls
# timed as bench/run.R times them (bench/timing.R), so that the two scripts
# give one figure for one call; a round's figure is the median of its
# batches. (bench::mark's own time per iteration, a tenth of a microsecond
# or more, made this script read higher than bench/run.R.) A round measures
#
#   * one call on three strings: paste_collapse() and paste(), beside a .Call
#     routine that does nothing and one that only enters and leaves R's
#     random-number scope (bench/scope.c), as every tarnbeck routine does;
#   * the same three calls (but the empty one) with RNGkind("L'Ecuyer-CMRG"),
#     whose state R saves at far less cost than the default generator's;
#   * a loop of 10^6 calls on three strings, timed with system.time();
#   * paste_collapse() and paste() on 3 to 1,000 strings, and from that the
#     break-even size: the smallest from which paste_collapse() is faster at
#     every size measured;
#   * remove_empty_strings() and lapply(x, function(v) v[nzchar(v)]) on
#     lists of 1, 3 and 30 short vectors.
#
# Writes bench/per-call.csv (one row per round and measurement, which
# README.Rmd reads) and prints each figure as the range over the rounds.
#
#   Rscript bench/per-call.R          (make bench runs it; needs bench)
#
# TARNBECK_PER_CALL_ROUNDS: the number of rounds (fresh processes), 5 unless
# set.

args <- commandArgs(trailingOnly = TRUE)

one_round <- function(out) {
  suppressPackageStartupMessages({
    library(tarnbeck)
    library(bench)
  })
  # The routines of bench/scope.c.
  dir <- tempfile("scope")
  dir.create(dir)
  file.copy(file.path("bench", "scope.c"), dir)
  old <- setwd(dir)
  built <- system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", "scope.c"), stdout = TRUE, stderr = TRUE)
  setwd(old)
  so <- file.path(dir, paste0("scope", .Platform$dynlib.ext))
  if (!file.exists(so)) stop("building bench/scope.c failed:\n", paste(built, collapse = "\n"))
  dll <- dyn.load(so)
  nothing <- getNativeSymbolInfo("scope_nothing", dll)
  rng <- getNativeSymbolInfo("scope_rng", dll)

  rows <- list()
  keep <- function(measure, size, contender, seconds) {
    rows[[length(rows) + 1]] <<- data.frame(measure = measure, size = size, contender = contender,
                                            seconds = seconds)
  }
  source(file.path("bench", "timing.R"))
  # Seconds per call of each named expression, the median of its batches.
  mark <- function(..., min_time = 0.3) {
    exprs <- as.list(substitute(list(...)))[-1]
    env <- parent.frame()
    fns <- lapply(exprs, function(e) eval(call("function", NULL, e), env))
    stats::setNames(apply(alternate(fns, min_time), 2, stats::median), names(exprs))
  }
  strings <- function(n) {
    vapply(sample(5:20, n, replace = TRUE), function(k) paste(sample(letters, k, TRUE), collapse = ""), "")
  }

  x <- c("a", "b", "c")
  m <- mark(`paste_collapse()` = paste_collapse(x, "-"), `paste()` = paste(x, collapse = "-"),
            `.Call() doing nothing` = .Call(nothing, x), `.Call() entering the random-number scope` = .Call(rng, x),
            min_time = 0.5)
  keep("one call", 3, names(m), unname(m))

  # Most of that fixed cost is R saving the generator's state when the call
  # leaves the random-number scope: with the default Mersenne-Twister, its
  # 625 integers are copied into a new vector on every call. A generator with
  # a small state makes that cheap; measured last, as RNGkind() changes the
  # state for the rest of the round.
  keep_lecuyer <- function() {
    old <- RNGkind("L'Ecuyer-CMRG")
    on.exit(RNGkind(old[[1]]))
    m <- mark(`paste_collapse()` = paste_collapse(x, "-"), `paste()` = paste(x, collapse = "-"),
              `.Call() entering the random-number scope` = .Call(rng, x), min_time = 0.5)
    keep("one call, L'Ecuyer-CMRG generator", 3, names(m), unname(m))
  }

  keep("loop of 10^6 calls", 3, "paste_collapse()",
       system.time(for (i in seq_len(1e6)) paste_collapse(x, "-"))[["elapsed"]])
  keep("loop of 10^6 calls", 3, "paste()",
       system.time(for (i in seq_len(1e6)) paste(x, collapse = "-"))[["elapsed"]])

  for (n in c(3, 5, 10, 15, 20, 30, 50, 100, 300, 1000)) {
    s <- strings(n)
    m <- mark(`paste_collapse()` = paste_collapse(s, ","), `paste()` = paste(s, collapse = ","))
    keep("by size", n, names(m), unname(m))
  }

  for (n in c(1, 3, 30)) {
    l <- replicate(n, c("a", "", "bc", "d"), simplify = FALSE)
    m <- mark(`remove_empty_strings()` = remove_empty_strings(l),
              `lapply([nzchar])` = lapply(l, function(v) v[nzchar(v)]))
    keep("list of short vectors", n, names(m), unname(m))
  }
  keep_lecuyer()
  cpu <- tryCatch(sub(".*: ", "", grep("^model name", readLines("/proc/cpuinfo"), value = TRUE)[[1]]),
                  error = function(e) R.version$arch, warning = function(w) R.version$arch)
  utils::write.csv(cbind(do.call(rbind, rows), r_version = format(getRversion()), machine = cpu,
                         tarnbeck = format(packageVersion("tarnbeck"))), out, row.names = FALSE)
}

if (length(args) == 2 && args[[1]] == "--round") {
  one_round(args[[2]])
  quit(status = 0)
}

rounds <- as.integer(Sys.getenv("TARNBECK_PER_CALL_ROUNDS", "5"))
results <- do.call(rbind, lapply(seq_len(rounds), function(r) {
  out <- tempfile(fileext = ".csv")
  status <- system2(file.path(R.home("bin"), "Rscript"), c(file.path("bench", "per-call.R"), "--round", out))
  if (status != 0) stop("round ", r, " failed")
  message("round ", r, " of ", rounds, " done")
  cbind(round = r, utils::read.csv(out))
}))

# The break-even size of each round: the smallest size from which
# paste_collapse() takes less time than paste() at every size measured.
sizes <- results[results$measure == "by size", ]
for (r in seq_len(rounds)) {
  d <- sizes[sizes$round == r, ]
  ns <- sort(unique(d$size))
  faster <- vapply(ns, function(n) {
    d$seconds[d$size == n & d$contender == "paste_collapse()"] < d$seconds[d$size == n & d$contender == "paste()"]
  }, logical(1))
  from <- which(rev(cumprod(rev(faster))) == 1)
  results <- rbind(results, data.frame(round = r, measure = "break-even size", size = NA,
                                       contender = "paste_collapse() against paste()",
                                       seconds = if (length(from)) ns[[min(from)]] else NA,
                                       d[1, c("r_version", "machine", "tarnbeck")], row.names = NULL))
}
utils::write.csv(results, file.path("bench", "per-call.csv"), row.names = FALSE)

# Each figure as the range over the rounds.
fmt <- function(v, measure) {
  if (measure == "break-even size") return(sprintf("%g strings", v))
  if (measure == "loop of 10^6 calls") return(sprintf("%.2f s", v))
  sprintf("%.2f us", v * 1e6)
}
key <- unique(results[, c("measure", "size", "contender")])
lines <- vapply(seq_len(nrow(key)), function(i) {
  v <- results$seconds[results$measure == key$measure[[i]] & results$contender == key$contender[[i]] &
                         (is.na(key$size[[i]]) | results$size %in% key$size[[i]])]
  sprintf("%-22s %5s  %-42s %s - %s", key$measure[[i]], ifelse(is.na(key$size[[i]]), "", key$size[[i]]),
          key$contender[[i]], fmt(min(v), key$measure[[i]]), fmt(max(v), key$measure[[i]]))
}, "")
cat(sprintf("tarnbeck %s, %s, %d rounds in fresh processes, garbage collection included\n",
            packageVersion("tarnbeck"), R.version.string, rounds))
cat(lines, sep = "\n")
message("wrote bench/per-call.csv")
