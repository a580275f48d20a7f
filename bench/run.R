# Times every tarnbeck routine against the base R, stringi and vctrs idioms
# that do the same job and against a C floor (bench/floor.c), on inputs from
# 3 elements to a million. Writes bench/results.csv, the figures
# man/figures/speedup.png (every operation), man/figures/README-speedup.png
# (four of them, for the README) and bench/floor.png, the words drawn on them
# in bench/figures.csv and the numbers in bench/figure-labels.csv, and
# bench/RESULTS.md (with the peak-memory table of
# bench/memory.R, when bench/memory.csv is there).
#
#   Rscript bench/run.R            (or: make bench, which runs both)
#
# TARNBECK_BENCH_ONLY=op1,op2 times those operations alone and puts their new
# rows in place of the old ones in bench/results.csv.
# TARNBECK_BENCH_REPORT_ONLY=true (make bench-plot) times nothing: the figures
# and bench/RESULTS.md are made again from bench/results.csv.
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
source(file.path("bench", "timing.R"))
suppressPackageStartupMessages(library(bench))
message("tarnbeck ", packageVersion("tarnbeck"), " from ", find.package("tarnbeck"))

budget <- as.numeric(Sys.getenv("TARNBECK_BENCH_SECONDS", "3"))
floors <- load_floors()

# ---- Workloads ------------------------------------------------------------------

# Each workload's input is made just before it is timed and let go after, so
# that every workload runs in a heap that holds its own input and little
# else, as a user's session with one such input does (and as
# bench/per-call.R's fresh processes do): the collections that the calls
# cause then cost what they cost there, not what they cost in a heap holding
# every workload's input at once.
pending <- list()
later <- function(operations, expr) {
  vars <- mget(intersect(c("n", "k"), ls(parent.frame())), envir = parent.frame())
  pending[[length(pending) + 1]] <<- list(operations = operations, vars = vars, expr = substitute(expr))
}
# The workloads one `later()` block makes, its input from a seed of its own,
# so that timing some operations alone (TARNBECK_BENCH_ONLY) times the same
# inputs as a whole run.
build <- function(i) {
  workloads <<- list()
  set.seed(20261222 + i)
  eval(pending[[i]]$expr, list2env(pending[[i]]$vars, parent = globalenv()))
  workloads
}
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

for (n in c(3, 1e3, 1e4, 1e5, 1e6)) later("paste_collapse", {
  x <- make_strings(n)
  add("paste_collapse", n, sprintf("%s strings", count(n)),
      function() paste_collapse(x, ","),
      function() floors$paste_collapse(x, ","),
      list(`paste(collapse =)` = function() paste(x, collapse = ","),
           `stri_flatten(stri_replace_na())` = function() stri_flatten(stri_replace_na(x), ",")),
      function() ref_collapse(x, ","))
})
for (n in c(1e3, 1e5)) later("paste_collapse (no NA)", {
  x <- make_strings(n, na = 0)
  add("paste_collapse (no NA)", n, sprintf("%s strings, no NA", count(n)),
      function() paste_collapse(x, ","),
      function() floors$paste_collapse(x, ","),
      list(`paste(collapse =)` = function() paste(x, collapse = ","),
           `stri_flatten` = function() stri_flatten(x, ",")),
      function() ref_collapse(x, ","), main = FALSE)
})

for (n in c(3, 1e3, 1e4, 1e5)) later("paste_collapse_list", {
  l <- make_list(n, sample(1:5, n, replace = TRUE))
  add("paste_collapse_list", n, sprintf("%s vectors of 1-5", count(n)),
      function() paste_collapse_list(l, ","),
      function() floors$paste_collapse_list(l, ","),
      list(`vapply(paste)` = function() vapply(l, paste, "", collapse = ","),
           `stri_join_list(lapply(stri_replace_na))` = function() stri_join_list(lapply(l, stri_replace_na), sep = ",")),
      function() vapply(l, ref_collapse, "", sep = ","))
})
for (n in c(1e3, 1e5)) later("paste_collapse_list (no NA)", {
  l <- make_list(n, sample(1:5, n, replace = TRUE), na = 0)
  add("paste_collapse_list (no NA)", n, sprintf("%s vectors of 1-5, no NA", count(n)),
      function() paste_collapse_list(l, ","),
      function() floors$paste_collapse_list(l, ","),
      list(`vapply(paste)` = function() vapply(l, paste, "", collapse = ","),
           `stri_join_list` = function() stri_join_list(l, sep = ",")),
      function() vapply(l, ref_collapse, "", sep = ","), main = FALSE)
})

for (n in c(3, 1e3, 1e4, 1e5, 1e6)) later("interleave_strings", {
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

for (n in c(3, 1e3, 1e4, 1e5)) later("interleave_string_list", {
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

for (n in c(2, 1e3, 1e4, 1e5, 1e6)) later("correct_interleave", {
  x <- make_strings(n / 2)
  y <- make_strings(n / 2)
  target <- ref_collapse(ref_interleave(y, x), "")
  add("correct_interleave", n, sprintf("%s pieces", count(n)),
      function() correct_interleave(target, x, y),
      function() floors$correct_interleave(target, x, y),
      list(`paste0 of both orders` = function() base_correct(target, x, y)),
      function() ref_correct(target, x, y))
})

for (n in c(3, 1e3, 1e4, 1e5)) later("correct_interleave_list", {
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
for (n in c(3, 1e3, 1e4, 1e5)) for (k in if (n == 1e5) c(-1L, 3L) else -1L) later(c("nth_elem_num", "nth_elem_chr"), {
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
for (n in c(3, 1e3, 1e4, 1e5)) later("remove_empty_strings", {
  l <- with_empties(make_list(n, sample(0:10, n, replace = TRUE)), 0.2)
  add("remove_empty_strings", n, sprintf("%s vectors, 20%% empty", count(n)),
      function() remove_empty_strings(l),
      function() floors$remove_empty_strings(l),
      remove_peers(l), function() lapply(l, ref_remove_empty))
})
for (n in c(1e3, 3e3, 1e4, 3e4, 1e5, 1e6)) later("remove_empty_strings (one long vector)", {
  l <- with_empties(list(make_strings(n)), 0.9)
  add("remove_empty_strings (one long vector)", n, sprintf("1 vector of %s, 90%% empty", count(n)),
      function() remove_empty_strings(l),
      function() floors$remove_empty_strings(l),
      remove_peers(l), function() lapply(l, ref_remove_empty), main = n %in% c(1e4, 1e5, 1e6))
})

# ---- Timing -------------------------------------------------------------------------

rows <- list()
csv <- file.path("bench", "results.csv")
operations <- unique(unlist(lapply(pending, `[[`, "operations")))
only <- strsplit(Sys.getenv("TARNBECK_BENCH_ONLY"), ",", fixed = TRUE)[[1]]
to_time <- seq_along(pending)
if (length(only)) {
  if (!all(only %in% operations)) stop("no such operation: ", paste(setdiff(only, operations), collapse = ", "))
  to_time <- Filter(function(i) any(pending[[i]]$operations %in% only), to_time)
}
# TARNBECK_BENCH_REPORT_ONLY=true (make bench-plot): redo the figures and the
# report from bench/results.csv without timing anything.
if (identical(Sys.getenv("TARNBECK_BENCH_REPORT_ONLY"), "true")) to_time <- integer()
for (i in to_time) for (w in build(i)) {
  if (length(only) && !w$operation %in% only) next
  # The garbage of the inputs made so far is collected before the timing,
  # not by the first calls timed.
  invisible(gc())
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
per_workload$to_floor <- per_workload$floor / per_workload$tarnbeck
main <- per_workload[per_workload$main, ]

# ---- The figures -----------------------------------------------------------------------

# Both figures read "higher is better": how many times longer the other way
# takes than tarnbeck. The README's figure has one line per peer, so that each
# point is read against the peer it stands for, and the workloads without
# NA beside the others; tarnbeck's own median time is written under each size.
ops <- unique(per_workload$operation)
shown <- per_workload$main | grepl("(no NA)", per_workload$operation, fixed = TRUE)
figure_ops <- unique(per_workload$operation[shown])
size_labels <- function(at) {
  vapply(at, function(a) {
    if (a >= 1e6) paste0(a / 1e6, "M") else if (a >= 1e3) paste0(a / 1e3, "k") else as.character(a)
  }, "")
}
ratio_labels <- function(at) paste0(format(at, trim = TRUE, drop0trailing = TRUE), "\u00d7")
short_time <- function(s) {
  unit <- cut(s, c(0, 1e-6, 1e-3, 1, Inf), labels = c("ns", "\u00b5s", "ms", "s"), right = FALSE)
  scale <- c(ns = 1e9, "\u00b5s" = 1e6, ms = 1e3, s = 1)[as.character(unit)]
  v <- s * scale
  paste0(ifelse(v < 10, sprintf("%.1f", v), sprintf("%.0f", v)), as.character(unit))
}
peer_colours <- c("#1b6ca8", "#d1495b", "#3a9d5d", "#8a5a9e")

# The lines of a panel: one per peer (time over tarnbeck's), or the floor's.
peer_lines <- function(op) {
  r <- results[results$operation == op & results$kind == "peer" & results$same, ]
  t <- per_workload[per_workload$operation == op, c("workload", "size", "tarnbeck")]
  r <- merge(r, t, by = c("workload", "size"))
  r <- r[r$workload %in% per_workload$workload[shown & per_workload$operation == op], ]
  lapply(split(r, factor(r$contender, unique(r$contender))), function(d) {
    d <- d[order(d$size), ]
    data.frame(size = d$size, ratio = d$median_s / d$tarnbeck)
  })
}
floor_ratio_lines <- function(op) {
  d <- per_workload[per_workload$operation == op & shown, ]
  d <- d[order(d$size), ]
  list(`C floor` = data.frame(size = d$size, ratio = d$floor / d$tarnbeck))
}

# ops: the panels, two a row, each 420 pixels wide: shown at the width of a
# page's text (about 700 pixels), the smallest words are about 11 pixels
# high. Returns
# the numbers drawn on each panel, as they are written there.
panels <- function(file, lines_of, ylab, heading, note, legend = TRUE, digits = 1,
                   ticks = c(0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500),
                   ops = figure_ops, ncol = 2, panel_px = 420, xlab = size_axis) {
  all <- lapply(ops, lines_of)
  ratios <- unlist(lapply(all, function(l) unlist(lapply(l, `[[`, "ratio"))))
  ylim <- range(c(ratios, 1), na.rm = TRUE) * c(0.3, 2.2)
  ncol <- min(ncol, length(ops))
  note_lines <- if (nzchar(note)) strwrap(note, 90) else character()
  top <- if (nzchar(heading)) 2.6 + length(note_lines) else 0.4
  grDevices::png(file, width = panel_px * ncol, height = 360 * ceiling(length(ops) / ncol) + 40 + 22 * top, res = 110)
  on.exit(grDevices::dev.off())
  graphics::par(mfrow = c(ceiling(length(ops) / ncol), ncol), mar = c(3.4, 3.4, 2.2, 0.6),
                oma = c(1.6, 1.6, top, 0), mgp = c(2, 0.55, 0), las = 1, cex.axis = 0.9)
  drawn <- list()
  for (k in seq_along(ops)) {
    op <- ops[[k]]
    l <- all[[k]]
    d <- per_workload[per_workload$operation == op & shown, ]
    d <- d[order(d$size), ]
    graphics::plot(NA, xlim = range(d$size) * c(0.35, 2.8), ylim = ylim, log = "xy", axes = FALSE,
                   xlab = "", ylab = "", main = "")
    graphics::title(main = op, cex.main = if (nchar(op) > 30) 0.85 else 0.95, line = 0.8)
    graphics::abline(h = 1, lty = 2, col = "grey55")
    graphics::axis(1, at = d$size, labels = size_labels(d$size))
    ys <- ticks[ticks >= ylim[[1]] & ticks <= ylim[[2]]]
    ys <- ys[ys >= ylim[[1]] & ys <= ylim[[2]]]
    graphics::axis(2, at = ys, labels = ratio_labels(ys))
    graphics::box(col = "grey70")
    for (j in seq_along(l)) {
      graphics::lines(l[[j]]$size, l[[j]]$ratio, type = "o", pch = 18 + j, col = peer_colours[[j]], lwd = 1.8)
    }
    # The value of the lowest line at each size: the fastest other way.
    low <- do.call(rbind, l)
    low <- low[!is.na(low$ratio), ]
    low <- do.call(rbind, lapply(split(low, low$size), function(s) s[which.min(s$ratio), ]))
    graphics::text(low$size, low$ratio, sprintf("%.*f", digits, low$ratio), pos = 1, cex = 0.9, col = "grey15")
    # tarnbeck's own median time at each size.
    graphics::text(d$size, ylim[[1]] * 1.25, short_time(d$tarnbeck), cex = 0.9, col = "grey35")
    if (legend) {
      graphics::legend("topleft", legend = names(l), col = peer_colours[seq_along(l)], pch = 18 + seq_along(l),
                       lwd = 1.8, cex = 0.9, bty = "n", inset = c(0, 0))
    }
    drawn[[k]] <- rbind(
      data.frame(file = file, panel = op, size = low$size, what = "ratio", label = sprintf("%.*f", digits, low$ratio)),
      data.frame(file = file, panel = op, size = d$size, what = "tarnbeck's time", label = short_time(d$tarnbeck))
    )
  }
  graphics::mtext(xlab, side = 1, outer = TRUE, cex = 0.85)
  graphics::mtext(ylab, side = 2, outer = TRUE, cex = 0.85, las = 0)
  graphics::mtext(heading, outer = TRUE, line = 1.2 + length(note_lines))
  for (i in seq_along(note_lines)) {
    graphics::mtext(note_lines[[i]], outer = TRUE, line = 0.4 + length(note_lines) - i, cex = 0.85, col = "grey25")
  }
  do.call(rbind, drawn)
}
# Every figure's words are kept in bench/figures.csv as well, so that the
# pages that show a figure describe it in the words drawn on it.
size_axis <- "input size (elements); grey: tarnbeck's median time per call"
figures <- data.frame(
  file = c(file.path("man", "figures", "speedup.png"), file.path("man", "figures", "README-speedup.png"),
           file.path("bench", "floor.png")),
  title = c(rep("How many times longer each base R, stringi or vctrs way takes than tarnbeck", 2),
            "The C floor's time over tarnbeck's (bench/floor.c)"),
  y_axis = c(rep("the other way's time / tarnbeck's (higher is better for tarnbeck)", 2),
             "the C floor's time / tarnbeck's (higher is better for tarnbeck)"),
  x_axis = size_axis,
  note = c(rep("one line per way; the number under the lowest line: the fastest way's ratio; dashed: as fast as tarnbeck", 2),
           "1 (dashed): as fast as the floor; below 1: tarnbeck is slower than the floor"),
  panels = c(paste(figure_ops, collapse = "; "), "", paste(figure_ops, collapse = "; "))
)
# The README's figure: four panels, two a row, readable at page width.
readme_ops <- intersect(c("paste_collapse", "paste_collapse_list", "interleave_strings", "remove_empty_strings"), figure_ops)
figures$panels[[2]] <- paste(readme_ops, collapse = "; ")
dir.create(file.path("man", "figures"), recursive = TRUE, showWarnings = FALSE)
drawn <- rbind(
  with(figures[1, ], panels(file, peer_lines, y_axis, title, paste0(note, "; (no NA): inputs without missing strings"))),
  with(figures[2, ], panels(file, peer_lines, y_axis, "", "", ops = readme_ops)),
  with(figures[3, ], panels(file, floor_ratio_lines, y_axis, title, note, legend = FALSE, digits = 2,
                            ticks = c(0.5, 0.67, 0.8, 1, 1.25, 1.5, 2)))
)
utils::write.csv(figures, file.path("bench", "figures.csv"), row.names = FALSE)
# The numbers drawn on each panel, as written there, so that a page quoting a
# figure can be checked against the figure itself.
utils::write.csv(drawn, file.path("bench", "figure-labels.csv"), row.names = FALSE)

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
  "| `interleave_string_list()` | the same per pair of elements (types checked); one NA answer shared by every position that needs one |",
  "| `correct_interleave()` | compares the pieces in the first order with the target as they come, each piece's length and bytes read once, stopping at the first difference; the second order only if the first fails; then interleaves |",
  "| `correct_interleave_list()` | the same per target, the list elements asked for a few positions ahead; one shared NA answer |",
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
    detail$ratio[[i]] <- sprintf("speed-up %s over %s; C floor / tarnbeck %s", fmt_ratio(p$speedup), p$fastest_peer_name, fmt_ratio(p$to_floor))
  }
}
detail_body <- data.frame(
  operation = detail$operation, workload = detail$workload,
  contender = ifelse(detail$kind == "tarnbeck", "**tarnbeck**", paste0(detail$contender, ifelse(detail$same, "", " (MISMATCH)"))),
  median = fmt_time(detail$median_s),
  iqr = paste(fmt_time(detail$q25_s), "-", fmt_time(detail$q75_s)),
  rounds = detail$rounds, ratio = detail$ratio
)

# Where the timings were made: this run, or, when the report is only redone,
# the run that timed them.
made_by <- sprintf("Made by `make bench` on %s: %s, %d cores; %s; tarnbeck %s, Rcpp %s, stringi %s, bench %s.",
                   format(Sys.Date()), cpu, parallel::detectCores(), R.version.string, packageVersion("tarnbeck"),
                   packageVersion("Rcpp"), packageVersion("stringi"), packageVersion("bench"))
report <- file.path("bench", "RESULTS.md")
if (identical(Sys.getenv("TARNBECK_BENCH_REPORT_ONLY"), "true") && file.exists(report)) {
  before <- grep("^Made by `make bench`", readLines(report), value = TRUE)
  if (length(before)) made_by <- before[[1]]
}
lines <- c(
  "# Benchmark results",
  "",
  made_by,
  "",
  "![The C floor's time over tarnbeck's, per operation and input size](floor.png)",
  "",
  "`man/figures/speedup.png` shows each peer's time over tarnbeck's (the README's figure, four of its panels).",
  "",
  "## Summary",
  "",
  "*speed-up*: the fastest peer's median time over tarnbeck's, inputs of 1,000 elements and more",
  "(above 1: tarnbeck is faster). Peers are the base R, stringi and vctrs idioms a user would",
  "write, each checked against simpler forms of itself; a peer whose result is not `identical()`",
  "to tarnbeck's takes no part. The `(no NA)` workloads hold no missing strings, so that",
  "`stri_flatten()` and `stri_join_list(sep =)` run as their users call them; elsewhere stringi",
  "needs `stri_replace_na()` to give tarnbeck's result. *C floor / tarnbeck*: the median of the",
  "routine of `bench/floor.c` for the same job (what each floor does is below) over tarnbeck's, so",
  "that, as for the speed-up, higher is better and 1 is as fast as the floor; *3 elements*: the",
  "same on the smallest input. *growth*: tarnbeck's time from the second-largest",
  "input to the largest, beside the floor's: where both grow faster than the input, the input",
  "has left the processor's caches.",
  "",
  table_lines(c("operation", "speed-up over fastest peer", "C floor / tarnbeck", "C floor / tarnbeck, 3 elements", "growth"), summary_rows),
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
message("wrote bench/RESULTS.md, bench/results.csv, bench/figures.csv, bench/floor.png, man/figures/speedup.png and man/figures/README-speedup.png")
