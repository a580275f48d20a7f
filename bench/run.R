# Times every tarnbeck routine against the base R and stringi idioms that do
# the same job and against a minimal C routine (bench/floor.c), on inputs
# from 3 elements to a million. Writes bench/results.csv, the figure
# bench/speedup.png and bench/RESULTS.md (with the peak-memory table of
# bench/memory.R, when bench/memory.csv is there).
#
#   Rscript bench/run.R            (or: make bench, which runs both)
#
# TARNBECK_BENCH_ONLY=op1,op2 times those operations alone and puts their new
# rows in place of the old ones in bench/results.csv.
#
# Every contender's result is checked identical() to tarnbeck's before it is
# timed; a peer that differs is reported as a mismatch and takes no part in
# the ratios, a floor that differs stops the run. The contenders of a
# workload are timed in turn, in a new random order each round, so that they
# meet the same garbage collections and the same noise; the tables give the
# median over the rounds with the interquartile range.

source(file.path("bench", "common.R"))
suppressPackageStartupMessages(library(bench))
message("tarnbeck ", packageVersion("tarnbeck"), " from ", find.package("tarnbeck"))

budget <- as.numeric(Sys.getenv("TARNBECK_BENCH_SECONDS", "3"))
floors <- load_floors()

# ---- Workloads ------------------------------------------------------------------

workloads <- list()
# `main`: the workload stands for its operation at its size in the summary
# and the figure.
add <- function(operation, size, label, tarnbeck, floor, peers, main = TRUE) {
  workloads[[length(workloads) + 1]] <<- list(
    operation = operation, size = size, label = label, tarnbeck = tarnbeck, floor = floor, peers = peers,
    main = main
  )
}
count <- function(n) format(n, big.mark = ",", scientific = FALSE)

set.seed(20261222)

for (n in c(3, 1e3, 1e4, 1e5, 1e6)) local({
  x <- make_strings(n)
  add("paste_collapse", n, sprintf("%s strings", count(n)),
      function() paste_collapse(x, ","),
      function() floors$paste_collapse(x, ","),
      list(`paste(collapse =)` = function() paste(x, collapse = ","),
           `stri_flatten` = function() stri_flatten(stri_replace_na(x), ",")))
})

for (n in c(3, 1e3, 1e4, 1e5)) local({
  l <- make_list(n, sample(1:5, n, replace = TRUE))
  add("paste_collapse_list", n, sprintf("%s vectors of 1-5", count(n)),
      function() paste_collapse_list(l, ","),
      function() floors$paste_collapse_list(l, ","),
      list(`vapply(paste)` = function() vapply(l, paste, "", collapse = ","),
           `stri_join_list` = function() stri_join_list(lapply(l, stri_replace_na), sep = ",")))
})

for (n in c(3, 1e3, 1e4, 1e5, 1e6)) local({
  x <- make_strings(ceiling(n / 2))
  y <- make_strings(floor(n / 2))
  add("interleave_strings", n, sprintf("%s strings", count(n)),
      function() interleave_strings(x, y),
      function() floors$interleave_strings(x, y),
      list(`index assignment` = function() base_interleave(x, y),
           `c(rbind())` = function() rbind_interleave(x, y)))
})

for (n in c(3, 1e3, 1e4, 1e5)) local({
  lx <- sample(0:10, n, replace = TRUE)
  ly <- pmax(0L, lx + sample(-1:1, n, replace = TRUE))
  x <- make_list(n, lx)
  y <- make_list(n, ly)
  add("interleave_string_list", n, sprintf("%s pairs", count(n)),
      function() interleave_string_list(x, y),
      function() floors$interleave_string_list(x, y),
      list(`Map(index assignment)` = function() unname(Map(base_interleave, x, y)),
           `unlist/split` = function() vec_interleave_list(x, y)))
})

for (n in c(2, 1e3, 1e4, 1e5, 1e6)) local({
  x <- make_strings(n / 2)
  y <- make_strings(n / 2)
  target <- paste0(na_text(c(rbind(y, x))), collapse = "")
  add("correct_interleave", n, sprintf("%s pieces", count(n)),
      function() correct_interleave(target, x, y),
      function() floors$correct_interleave(target, x, y),
      list(`paste0 of both orders` = function() base_correct(target, x, y)))
})

for (n in c(3, 1e3, 1e4, 1e5)) local({
  lx <- sample(0:10, n, replace = TRUE)
  ly <- pmax(0L, lx + sample(-1:1, n, replace = TRUE))
  x <- make_list(n, lx)
  y <- make_list(n, ly)
  # Half the targets spelt by the second order, the rest by the first.
  second <- runif(n) < 0.5
  targets <- vapply(seq_len(n), function(i) {
    pieces <- if (second[i]) base_interleave(y[[i]], x[[i]]) else base_interleave(x[[i]], y[[i]])
    paste0(na_text(pieces), collapse = "")
  }, "")
  add("correct_interleave_list", n, sprintf("%s targets", count(n)),
      function() correct_interleave_list(targets, x, y),
      function() floors$correct_interleave_list(targets, x, y),
      list(`mapply` = function() unname(mapply(base_correct, targets, x, y, SIMPLIFY = FALSE)),
           `vectorised` = function() vec_correct_list(targets, x, y)))
})

nth_v <- function(v, k, na) {
  i <- if (k >= 0) k else length(v) + k + 1
  if (i >= 1 && i <= length(v)) v[[i]] else na
}
for (n in c(3, 1e3, 1e4, 1e5)) for (k in if (n == 1e5) c(-1L, 3L) else -1L) local({
  lens <- sample(0:10, n, replace = TRUE)
  num <- lapply(lens, function(m) runif(m))
  chr <- make_list(n, lens)
  label <- sprintf("%s vectors, n = %d", count(n), k)
  add("nth_elem_num", n, label,
      function() nth_elem_num(num, k),
      function() floors$nth_elem_num(num, k),
      list(`vapply` = function() vapply(num, nth_v, numeric(1), k = k, na = NA_real_),
           `unlist/index` = function() vec_nth(num, k, NA_real_)),
      main = k < 0)
  add("nth_elem_chr", n, label,
      function() nth_elem_chr(chr, k),
      function() floors$nth_elem_chr(chr, k),
      list(`vapply` = function() vapply(chr, nth_v, character(1), k = k, na = NA_character_),
           `unlist/index` = function() vec_nth(chr, k, NA_character_)),
      main = k < 0)
})

remove_peers <- function(l) {
  list(`lapply([nzchar])` = function() lapply(l, function(v) v[is.na(v) | nzchar(v)]),
       `lapply(stri_remove_empty)` = function() lapply(l, stri_remove_empty),
       `unlist/split` = function() vec_remove_empty(l))
}
for (n in c(3, 1e3, 1e4, 1e5)) local({
  l <- with_empties(make_list(n, sample(0:10, n, replace = TRUE)), 0.2)
  add("remove_empty_strings", n, sprintf("%s vectors, 20%% empty", count(n)),
      function() remove_empty_strings(l),
      function() floors$remove_empty_strings(l),
      remove_peers(l))
})
for (n in c(1e4, 1e5, 1e6)) local({
  l <- with_empties(list(make_strings(n)), 0.9)
  add("remove_empty_strings (one long vector)", n, sprintf("1 vector of %s, 90%% empty", count(n)),
      function() remove_empty_strings(l),
      function() floors$remove_empty_strings(l),
      remove_peers(l))
})

# ---- Timing -------------------------------------------------------------------------

# Seconds per call of each of `fns`: rounds of one sample each, in a new
# random order every round, until `budget` seconds have passed (at least 5
# rounds). A sample runs enough calls to last about a millisecond.
alternate <- function(fns, budget) {
  reps <- vapply(fns, function(f) {
    t0 <- hires_time(); f(); t <- hires_time() - t0
    max(1, min(1e4, floor(1e-3 / max(t, 1e-7))))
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

rows <- list()
csv <- file.path("bench", "results.csv")
operations <- unique(vapply(workloads, `[[`, "", "operation"))
only <- strsplit(Sys.getenv("TARNBECK_BENCH_ONLY"), ",", fixed = TRUE)[[1]]
if (length(only)) {
  if (!all(only %in% operations)) stop("no such operation: ", paste(setdiff(only, operations), collapse = ", "))
  workloads <- Filter(function(w) w$operation %in% only, workloads)
}
# TARNBECK_BENCH_REPORT_ONLY=true: redo the report from bench/results.csv.
if (identical(Sys.getenv("TARNBECK_BENCH_REPORT_ONLY"), "true")) workloads <- list()
for (w in workloads) {
  message(w$operation, ": ", w$label)
  expected <- w$tarnbeck()
  if (!identical(w$floor(), expected)) stop("the C floor differs from tarnbeck on ", w$operation, ", ", w$label)
  same <- vapply(w$peers, function(p) identical(p(), expected), logical(1))
  contenders <- c(list(tarnbeck = w$tarnbeck, `minimal C` = w$floor), w$peers)
  kinds <- c("tarnbeck", "floor", rep("peer", length(w$peers)))
  samples <- alternate(contenders, budget)
  for (j in seq_along(contenders)) {
    q <- stats::quantile(samples[, j], c(0.25, 0.5, 0.75), names = FALSE)
    rows[[length(rows) + 1]] <- data.frame(
      operation = w$operation, workload = w$label, size = w$size, contender = names(contenders)[[j]],
      kind = kinds[[j]], same = if (j <= 2) TRUE else same[[j - 2]], main = w$main,
      median_s = q[[2]], q25_s = q[[1]], q75_s = q[[3]], rounds = nrow(samples)
    )
  }
}
if (length(rows)) {
  results <- do.call(rbind, rows)
  if (length(only)) {
    kept <- utils::read.csv(csv)
    results <- rbind(kept[!kept$operation %in% only, ], results)
    results <- results[order(match(results$operation, operations)), ]
  }
  utils::write.csv(results, csv, row.names = FALSE)
} else {
  results <- utils::read.csv(csv)
}

# ---- Ratios ---------------------------------------------------------------------------

key <- paste(results$operation, results$workload)
per_workload <- do.call(rbind, lapply(split(results, factor(key, unique(key))), function(r) {
  t <- r$median_s[r$kind == "tarnbeck"]
  valid <- r[r$kind == "peer" & r$same, ]
  data.frame(operation = r$operation[[1]], workload = r$workload[[1]], size = r$size[[1]], main = r$main[[1]], tarnbeck = t,
             floor = r$median_s[r$kind == "floor"],
             fastest_peer = if (nrow(valid)) min(valid$median_s) else NA_real_,
             fastest_peer_name = if (nrow(valid)) valid$contender[which.min(valid$median_s)] else NA_character_)
}))
per_workload$speedup <- per_workload$fastest_peer / per_workload$tarnbeck
per_workload$to_floor <- per_workload$tarnbeck / per_workload$floor
main <- per_workload[per_workload$main, ]

# ---- The figure -----------------------------------------------------------------------

ops <- unique(per_workload$operation)
colours <- grDevices::hcl.colors(length(ops), "Dark 3")
grDevices::png(file.path("bench", "speedup.png"), width = 1400, height = 620, res = 120)
graphics::par(mfrow = c(1, 2), mar = c(4.2, 4.2, 2.5, 1), oma = c(0, 0, 0, 14))
draw <- function(column, ylab, title, ref) {
  y <- main[[column]]
  graphics::plot(NA, xlim = range(main$size), ylim = range(c(y, ref), na.rm = TRUE), log = "xy",
                 xlab = "input size (elements)", ylab = ylab, main = title, cex.main = 0.95)
  graphics::abline(h = ref, lty = 2, col = "grey50")
  for (i in seq_along(ops)) {
    d <- main[main$operation == ops[[i]], ]
    graphics::lines(d$size, d[[column]], type = "b", pch = 19, col = colours[[i]], lwd = 2)
  }
}
draw("speedup", "fastest peer's time / tarnbeck's", "Speed-up over the fastest peer", 1)
draw("to_floor", "tarnbeck's time / minimal C's", "Distance to minimal C (dashed: 1, 1.25)", c(1, 1.25))
graphics::par(fig = c(0, 1, 0, 1), oma = c(0, 0, 0, 0), mar = c(0, 0, 0, 0), new = TRUE)
graphics::plot.new()
graphics::legend("right", legend = ops, col = colours, lwd = 2, pch = 19, bty = "n", cex = 0.8)
invisible(grDevices::dev.off())

# ---- RESULTS.md ---------------------------------------------------------------------------

fmt_time <- function(s) format(as_bench_time(s))
fmt_ratio <- function(r) ifelse(is.na(r), "", sprintf("%.2f", r))
range_text <- function(r) if (all(is.na(r))) "" else sprintf("%.2f - %.2f", min(r, na.rm = TRUE), max(r, na.rm = TRUE))
table_lines <- function(header, body) {
  c(paste0("| ", paste(header, collapse = " | "), " |"),
    paste0("|", paste(rep("---", length(header)), collapse = "|"), "|"),
    vapply(seq_len(nrow(body)), function(i) paste0("| ", paste(unlist(body[i, ]), collapse = " | "), " |"), ""))
}

summary_rows <- do.call(rbind, lapply(ops, function(op) {
  d <- main[main$operation == op, ]
  big <- d[d$size >= 1e3, ]
  small <- d[d$size <= 3, ]
  # Time per element from the second-largest to the largest input.
  o <- order(big$size)
  growth <- if (nrow(big) >= 2) {
    a <- big[o[length(o) - 1], ]
    b <- big[o[length(o)], ]
    sprintf("%.1fx (minimal C %.1fx) for %.0fx input", b$tarnbeck / a$tarnbeck, b$floor / a$floor, b$size / a$size)
  } else ""
  data.frame(operation = op, speedup = range_text(big$speedup), to_floor = range_text(big$to_floor),
             small = if (nrow(small)) fmt_ratio(small$to_floor) else "", growth = growth)
}))

memory_lines <- character()
memory_file <- file.path("bench", "memory.csv")
if (file.exists(memory_file)) {
  mem <- utils::read.csv(memory_file)
  body <- data.frame(operation = mem$operation, input = mem$input,
                     tarnbeck = sprintf("%.0f MB", mem$tarnbeck_mb), base = sprintf("%.0f MB (%s)", mem$base_mb, mem$base_idiom),
                     ratio = sprintf("%.2f", mem$tarnbeck_mb / mem$base_mb))
  memory_lines <- c(
    "## Peak memory",
    "",
    "Made by `bench/memory.R`: each call in a fresh R process that has just read its input from a",
    "file; the call's peak resident memory (the C++ heap included) above what the process held",
    "then, from the kernel's high-water mark (`VmHWM`, reset just before the call).",
    "",
    table_lines(c("operation", "input", "tarnbeck", "base R idiom", "tarnbeck / base"), body),
    ""
  )
}

cpu <- tryCatch({
  info <- readLines("/proc/cpuinfo")
  sub(".*: ", "", grep("^model name", info, value = TRUE)[1])
}, error = function(e) "unknown", warning = function(w) "unknown")
detail <- results
detail$ratio <- ""
for (i in seq_len(nrow(detail))) {
  if (detail$kind[[i]] == "tarnbeck") {
    p <- per_workload[per_workload$operation == detail$operation[[i]] & per_workload$workload == detail$workload[[i]], ]
    detail$ratio[[i]] <- sprintf("speed-up %s over %s; %s x minimal C", fmt_ratio(p$speedup), p$fastest_peer_name, fmt_ratio(p$to_floor))
  }
}
detail_body <- data.frame(
  operation = detail$operation, workload = detail$workload,
  contender = ifelse(detail$kind == "tarnbeck", "**tarnbeck**", paste0(detail$contender, ifelse(detail$same, "", " (MISMATCH)"))),
  median = fmt_time(detail$median_s),
  iqr = paste(fmt_time(detail$q25_s), "-", fmt_time(detail$q75_s)),
  rounds = detail$rounds, ratio = detail$ratio
)

lines <- c(
  "# Benchmark results",
  "",
  sprintf("Made by `make bench` on %s: %s, %d cores; %s; tarnbeck %s, Rcpp %s, stringi %s, bench %s.",
          format(Sys.Date()), cpu, parallel::detectCores(), R.version.string, packageVersion("tarnbeck"),
          packageVersion("Rcpp"), packageVersion("stringi"), packageVersion("bench")),
  "",
  "![speed-up and distance to C](speedup.png)",
  "",
  "## Summary",
  "",
  "*speed-up*: the fastest base R or stringi peer's median time over tarnbeck's, inputs of 1,000",
  "elements and more (above 1: tarnbeck is faster). *x minimal C*: tarnbeck's median over that of a",
  "minimal C routine doing the same job with R's API alone (`bench/floor.c`), whose result is",
  "`identical()` to tarnbeck's; *3 elements*: the same on the smallest input, where both pay",
  "the random-number scope. *growth*: tarnbeck's time from the second-largest input to the largest,",
  "beside the minimal C routine's: where both grow faster than the input, the input has left the",
  "processor's caches.",
  "",
  table_lines(c("operation", "speed-up over fastest peer", "x minimal C", "x minimal C, 3 elements", "growth"), summary_rows),
  "",
  memory_lines,
  "## Every workload",
  "",
  "Medians over rounds in which every contender ran once (or a batch of calls lasting about a",
  sprintf("millisecond), in a new random order each round, for at least %s s and 5 rounds;", budget),
  "*IQR*: the interquartile range of those rounds. A peer marked MISMATCH gave another result",
  "than tarnbeck and takes no part in the ratios.",
  "",
  table_lines(c("operation", "workload", "contender", "median", "IQR", "rounds", "ratios"), detail_body)
)
writeLines(lines, file.path("bench", "RESULTS.md"))
message("wrote bench/RESULTS.md, bench/results.csv and bench/speedup.png")
