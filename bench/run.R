# Times every tarnbeck routine against the base R, stringi and vctrs idioms
# that do the same job and against a C floor (bench/floor.c), on inputs from
# 3 elements to a million. Writes bench/results.csv, the README's figure
# man/figures/speedup.png, the figure bench/floor.png and bench/RESULTS.md
# (with the peak-memory table of bench/memory.R, when bench/memory.csv is
# there).
#
#   Rscript bench/run.R            (or: make bench, which runs both)
#
# TARNBECK_BENCH_ONLY=op1,op2 times those operations alone and puts their new
# rows in place of the old ones in bench/results.csv.
#
# tarnbeck's result is checked identical() to that of the test suite's plain
# R version (tests/testthat/helper-reference.R), and every contender's to
# tarnbeck's, before it is timed; a peer that differs is reported as a
# mismatch and takes no part in the ratios, a floor that differs stops the
# run. Workloads marked "no NA" hold no missing strings, so that stringi's
# functions run as their users call them, without an NA fix-up. The contenders of a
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
add <- function(operation, size, label, tarnbeck, floor, peers, reference, main = TRUE) {
  workloads[[length(workloads) + 1]] <<- list(
    operation = operation, size = size, label = label, tarnbeck = tarnbeck, floor = floor, peers = peers,
    reference = reference, main = main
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
           `stri_flatten(stri_replace_na())` = function() stri_flatten(stri_replace_na(x), ",")),
      function() ref_collapse(x, ","))
})
for (n in c(1e3, 1e5)) local({
  x <- make_strings(n, na = 0)
  add("paste_collapse (no NA)", n, sprintf("%s strings, no NA", count(n)),
      function() paste_collapse(x, ","),
      function() floors$paste_collapse(x, ","),
      list(`paste(collapse =)` = function() paste(x, collapse = ","),
           `stri_flatten` = function() stri_flatten(x, ",")),
      function() ref_collapse(x, ","), main = FALSE)
})

for (n in c(3, 1e3, 1e4, 1e5)) local({
  l <- make_list(n, sample(1:5, n, replace = TRUE))
  add("paste_collapse_list", n, sprintf("%s vectors of 1-5", count(n)),
      function() paste_collapse_list(l, ","),
      function() floors$paste_collapse_list(l, ","),
      list(`vapply(paste)` = function() vapply(l, paste, "", collapse = ","),
           `stri_join_list(lapply(stri_replace_na))` = function() stri_join_list(lapply(l, stri_replace_na), sep = ",")),
      function() vapply(l, ref_collapse, "", sep = ","))
})
for (n in c(1e3, 1e5)) local({
  l <- make_list(n, sample(1:5, n, replace = TRUE), na = 0)
  add("paste_collapse_list (no NA)", n, sprintf("%s vectors of 1-5, no NA", count(n)),
      function() paste_collapse_list(l, ","),
      function() floors$paste_collapse_list(l, ","),
      list(`vapply(paste)` = function() vapply(l, paste, "", collapse = ","),
           `stri_join_list` = function() stri_join_list(l, sep = ",")),
      function() vapply(l, ref_collapse, "", sep = ","), main = FALSE)
})

for (n in c(3, 1e3, 1e4, 1e5, 1e6)) local({
  x <- make_strings(ceiling(n / 2))
  y <- make_strings(floor(n / 2))
  add("interleave_strings", n, sprintf("%s strings", count(n)),
      function() interleave_strings(x, y),
      function() floors$interleave_strings(x, y),
      list(`index assignment` = function() base_interleave(x, y),
           `c(rbind())` = function() rbind_interleave(x, y),
           `vec_interleave` = function() vctrs::vec_interleave(x, y)),
      function() ref_interleave(x, y))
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
           `unlist/split` = function() vec_interleave_list(x, y)),
      function() Map(ref_interleave, x, y, USE.NAMES = FALSE))
})

for (n in c(2, 1e3, 1e4, 1e5, 1e6)) local({
  x <- make_strings(n / 2)
  y <- make_strings(n / 2)
  target <- ref_collapse(ref_interleave(y, x), "")
  add("correct_interleave", n, sprintf("%s pieces", count(n)),
      function() correct_interleave(target, x, y),
      function() floors$correct_interleave(target, x, y),
      list(`paste0 of both orders` = function() base_correct(target, x, y)),
      function() ref_correct(target, x, y))
})

for (n in c(3, 1e3, 1e4, 1e5)) local({
  lx <- sample(0:10, n, replace = TRUE)
  ly <- pmax(0L, lx + sample(-1:1, n, replace = TRUE))
  x <- make_list(n, lx)
  y <- make_list(n, ly)
  # Half the targets spelt by the second order, the rest by the first.
  second <- runif(n) < 0.5
  targets <- vapply(seq_len(n), function(i) {
    ref_collapse(if (second[i]) ref_interleave(y[[i]], x[[i]]) else ref_interleave(x[[i]], y[[i]]), "")
  }, "")
  add("correct_interleave_list", n, sprintf("%s targets", count(n)),
      function() correct_interleave_list(targets, x, y),
      function() floors$correct_interleave_list(targets, x, y),
      list(`mapply` = function() unname(mapply(base_correct, targets, x, y, SIMPLIFY = FALSE)),
           `vectorised` = function() vec_correct_list(targets, x, y)),
      function() Map(ref_correct, targets, x, y, USE.NAMES = FALSE))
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
      function() vapply(num, ref_nth, 0, n = k, na = NA_real_), main = k < 0)
  add("nth_elem_chr", n, label,
      function() nth_elem_chr(chr, k),
      function() floors$nth_elem_chr(chr, k),
      list(`vapply` = function() vapply(chr, nth_v, character(1), k = k, na = NA_character_),
           `unlist/index` = function() vec_nth(chr, k, NA_character_)),
      function() vapply(chr, ref_nth, "", n = k, na = NA_character_), main = k < 0)
})

# nzchar() is TRUE for NA, so v[nzchar(v)] keeps NA strings: the same
# result as v[is.na(v) | nzchar(v)], in half the time.
remove_peers <- function(l) {
  list(`lapply([nzchar])` = function() lapply(l, function(v) v[nzchar(v)]),
       `lapply(stri_remove_empty)` = function() lapply(l, stri_remove_empty),
       `unlist/split` = function() vec_remove_empty(l))
}
for (n in c(3, 1e3, 1e4, 1e5)) local({
  l <- with_empties(make_list(n, sample(0:10, n, replace = TRUE)), 0.2)
  add("remove_empty_strings", n, sprintf("%s vectors, 20%% empty", count(n)),
      function() remove_empty_strings(l),
      function() floors$remove_empty_strings(l),
      remove_peers(l), function() lapply(l, ref_remove_empty))
})
for (n in c(1e3, 3e3, 1e4, 3e4, 1e5, 1e6)) local({
  l <- with_empties(list(make_strings(n)), 0.9)
  add("remove_empty_strings (one long vector)", n, sprintf("1 vector of %s, 90%% empty", count(n)),
      function() remove_empty_strings(l),
      function() floors$remove_empty_strings(l),
      remove_peers(l), function() lapply(l, ref_remove_empty), main = n %in% c(1e4, 1e5, 1e6))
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
  if (!identical(w$reference(), expected)) stop("tarnbeck differs from the plain R version on ", w$operation, ", ", w$label)
  if (!identical(w$floor(), expected)) stop("the C floor differs from tarnbeck on ", w$operation, ", ", w$label)
  same <- vapply(w$peers, function(p) identical(p(), expected), logical(1))
  contenders <- c(list(tarnbeck = w$tarnbeck, `C floor` = w$floor), w$peers)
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

# ---- The figures -----------------------------------------------------------------------

ops <- unique(per_workload$operation)
figure_ops <- unique(main$operation)
size_labels <- function(at) formatC(at, format = "d", big.mark = ",")
ratio_labels <- function(at) paste0(format(at, trim = TRUE, drop0trailing = TRUE), "\u00d7")
# One small panel per operation: the ratio `column` against the input size,
# each point labelled with its value, dashed lines at `ref`.
panels <- function(file, column, ylab, ref, title_of, heading, digits = 1) {
  grDevices::png(file, width = 1500, height = 640, res = 110)
  on.exit(grDevices::dev.off())
  graphics::par(mfrow = c(2, ceiling(length(figure_ops) / 2)), mar = c(3.2, 3.4, 2.6, 0.6),
                oma = c(1.6, 1.6, 2.2, 0), mgp = c(2, 0.6, 0), las = 1, cex.axis = 0.8)
  y_all <- c(main[[column]], ref)
  ylim <- range(y_all, na.rm = TRUE) * c(0.8, 1.35)
  for (op in figure_ops) {
    d <- main[main$operation == op & !is.na(main[[column]]), ]
    d <- d[order(d$size), ]
    graphics::plot(NA, xlim = range(main$size) * c(0.5, 3), ylim = ylim, log = "xy", axes = FALSE,
                   xlab = "", ylab = "", main = "")
    graphics::title(main = op, cex.main = if (nchar(op) > 30) 0.8 else 0.95, line = 1.3)
    graphics::mtext(title_of(d), side = 3, line = 0.35, cex = 0.62, col = "grey30")
    graphics::abline(h = ref, lty = 2, col = "grey55")
    xs <- c(3, 1e3, 1e5)
    graphics::axis(1, at = xs, labels = size_labels(xs))
    ys <- sort(unique(c(0.5, 1, 2, 5, 10, 20, 50, 100, ref)))
    ys <- ys[ys >= ylim[[1]] & ys <= ylim[[2]]]
    graphics::axis(2, at = ys, labels = ratio_labels(ys))
    graphics::box(col = "grey70")
    graphics::lines(d$size, d[[column]], type = "o", pch = 19, col = "#1b6ca8", lwd = 2)
    graphics::text(d$size, d[[column]], sprintf("%.*f", digits, d[[column]]), pos = 3, cex = 0.7, col = "#1b6ca8")
  }
  graphics::mtext("input size (elements)", side = 1, outer = TRUE, cex = 0.8)
  graphics::mtext(ylab, side = 2, outer = TRUE, cex = 0.8, las = 0)
  graphics::mtext(heading, outer = TRUE, line = 0.6)
}
figure <- file.path("man", "figures", "speedup.png")
dir.create(dirname(figure), recursive = TRUE, showWarnings = FALSE)
panels(figure, "speedup", "times faster than the fastest base R, stringi or vctrs idiom", 1,
       function(d) paste("vs", utils::tail(d$fastest_peer_name, 1)),
       "How many times faster tarnbeck is than the fastest idiom you would write today")
panels(file.path("bench", "floor.png"), "to_floor", "tarnbeck's time / the C floor's (dashed: 1 and 1.25)",
       c(1, 1.25), function(d) "", "tarnbeck's time over the C floor's (bench/floor.c)", digits = 2)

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
  d <- per_workload[per_workload$operation == op, ]
  big <- d[d$size >= 1e3, ]
  small <- d[d$size <= 3, ]
  # Time per element from the second-largest to the largest input.
  big <- big[big$main, ]
  o <- order(big$size)
  growth <- if (nrow(big) >= 2) {
    a <- big[o[length(o) - 1], ]
    b <- big[o[length(o)], ]
    sprintf("%.1fx (C floor %.1fx) for %.0fx input", b$tarnbeck / a$tarnbeck, b$floor / a$floor, b$size / a$size)
  } else ""
  big <- d[d$size >= 1e3, ]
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

# What each floor does: bench/floor.c written as someone who knows R's API
# but not tarnbeck's code would write it for the benchmark's inputs.
floor_lines <- c(
  "## The C floors",
  "",
  "Each floor in `bench/floor.c` is the least work its job needs with R's API: one read of each",
  "input string, one type check per list element, every store through `SET_STRING_ELT()` or",
  "`SET_VECTOR_ELT()`, and the random-number scope every tarnbeck routine enters. It refuses",
  "(with an error) what it does not handle, and its result is checked `identical()` to tarnbeck's.",
  "",
  "| routine | what the floor does |",
  "|---|---|",
  "| `paste_collapse()` | reads each string's length, mark (refusing marked text) and bytes once, copying them with the separator into a buffer grown by doubling and kept across calls; one `Rf_mkCharLenCE()` |",
  "| `paste_collapse_list()` | the same for each element (type checked), the buffer kept across elements; an element of one unmarked string gives that string |",
  "| `interleave_strings()` | one allocation, each string stored once in its place |",
  "| `interleave_string_list()` | the same per pair of elements (types checked) |",
  "| `correct_interleave()` | compares the pieces in the first order with the target as they come, each piece's length and bytes read once, stopping at the first difference; the second order only if the first fails; then interleaves |",
  "| `correct_interleave_list()` | the same per target |",
  "| `nth_elem_num()`, `nth_elem_chr()` | per element: a type check, its length, one read of the element wanted; the string wanted a few elements on is asked for ahead of its store |",
  "| `remove_empty_strings()` | per vector: looks for the first empty string (none: the vector itself), notes the positions kept after it in a buffer grown by doubling, then builds the result (and its names) from them |",
  ""
)

cpu <- tryCatch({
  info <- readLines("/proc/cpuinfo")
  sub(".*: ", "", grep("^model name", info, value = TRUE)[1])
}, error = function(e) "unknown", warning = function(w) "unknown")
detail <- results
detail$ratio <- ""
for (i in seq_len(nrow(detail))) {
  if (detail$kind[[i]] == "tarnbeck") {
    p <- per_workload[per_workload$operation == detail$operation[[i]] & per_workload$workload == detail$workload[[i]], ]
    detail$ratio[[i]] <- sprintf("speed-up %s over %s; %s x C floor", fmt_ratio(p$speedup), p$fastest_peer_name, fmt_ratio(p$to_floor))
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
  "![tarnbeck's time over the C floor's, per operation and input size](floor.png)",
  "",
  "The README's figure, `man/figures/speedup.png`, shows the speed-up over the fastest peer.",
  "",
  "## Summary",
  "",
  "*speed-up*: the fastest peer's median time over tarnbeck's, inputs of 1,000 elements and more",
  "(above 1: tarnbeck is faster). Peers are the base R, stringi and vctrs idioms a user would",
  "write, each checked against simpler forms of itself; a peer whose result is not `identical()`",
  "to tarnbeck's takes no part. The `(no NA)` workloads hold no missing strings, so that",
  "`stri_flatten()` and `stri_join_list(sep =)` run as their users call them; elsewhere stringi",
  "needs `stri_replace_na()` to give tarnbeck's result. *x C floor*: tarnbeck's median over that",
  "of the routine of `bench/floor.c` for the same job (what each floor does is below); *3",
  "elements*: the same on the smallest input. *growth*: tarnbeck's time from the second-largest",
  "input to the largest, beside the floor's: where both grow faster than the input, the input",
  "has left the processor's caches.",
  "",
  table_lines(c("operation", "speed-up over fastest peer", "x C floor", "x C floor, 3 elements", "growth"), summary_rows),
  "",
  floor_lines,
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
message("wrote bench/RESULTS.md, bench/results.csv, bench/floor.png and man/figures/speedup.png")
