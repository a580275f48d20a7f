# Reads what bench/ wrote (bench/run.R, bench/memory.R and any per-call
# timing script) for the site's articles. Every figure an article quotes comes
# from these files; a file that is not there gives NULL, and the article says
# so instead of showing a number.

# The source tree: the first folder up from the article that holds
# DESCRIPTION (pkgdown knits an article in its own folder).
bench_root <- local({
  dir <- normalizePath(".")
  while (!file.exists(file.path(dir, "DESCRIPTION")) && dirname(dir) != dir) dir <- dirname(dir)
  dir
})
bench_path <- function(...) file.path(bench_root, ...)

# A csv of bench/, or NULL when it is not there or lacks the columns wanted.
bench_csv <- function(name, columns = character()) {
  file <- bench_path("bench", name)
  if (!file.exists(file)) return(NULL)
  d <- utils::read.csv(file, stringsAsFactors = FALSE)
  if (!all(columns %in% names(d))) return(NULL)
  d
}

# One row per workload of a timing table in bench/results.csv's form:
# tarnbeck's median, the C floor's, and the fastest peer that gave
# tarnbeck's result (a peer marked `same = FALSE` takes no part).
per_workload <- function(results) {
  if (is.null(results$same)) results$same <- TRUE
  if (is.null(results$main)) results$main <- TRUE
  key <- paste(results$operation, results$workload)
  rows <- lapply(split(results, factor(key, unique(key))), function(r) {
    valid <- r[r$kind == "peer" & r$same, ]
    floor <- r$median_s[r$kind == "floor"]
    data.frame(
      operation = r$operation[[1]], workload = r$workload[[1]], size = r$size[[1]], main = r$main[[1]],
      tarnbeck = r$median_s[r$kind == "tarnbeck"][1],
      floor = if (length(floor)) floor[[1]] else NA_real_,
      fastest_peer = if (nrow(valid)) min(valid$median_s) else NA_real_,
      fastest_peer_name = if (nrow(valid)) valid$contender[which.min(valid$median_s)] else NA_character_,
      stringsAsFactors = FALSE
    )
  })
  w <- do.call(rbind, rows)
  rownames(w) <- NULL
  w$speedup <- w$fastest_peer / w$tarnbeck
  # As the floor's figure reads: higher is better, 1 is as fast as the floor.
  w$to_floor <- w$floor / w$tarnbeck
  w
}

# For each operation, the measured sizes at which tarnbeck is slower than the
# fastest peer and the smallest size from which it is faster at every larger
# measured size.
break_even <- function(w) {
  w <- w[w$main & !is.na(w$speedup), ]
  do.call(rbind, lapply(unique(w$operation), function(op) {
    d <- w[w$operation == op, ]
    d <- d[order(d$size), ]
    ahead <- rev(cumprod(rev(d$speedup >= 1)) == 1)
    smallest <- d[1, ]
    data.frame(
      operation = op,
      smallest_size = smallest$size,
      smallest_tarnbeck = smallest$tarnbeck,
      smallest_peer = smallest$fastest_peer,
      smallest_peer_name = smallest$fastest_peer_name,
      faster_from = if (any(ahead)) d$size[which(ahead)[1]] else NA_real_,
      largest_speedup = d$speedup[nrow(d)],
      largest_size = d$size[nrow(d)],
      next_size = if (nrow(d) > 1) d$size[[2]] else NA_real_,
      stringsAsFactors = FALSE
    )
  }))
}

fmt_time <- function(s) {
  ifelse(is.na(s), "",
         ifelse(s < 1e-3, sprintf("%.1f\u00a0\u00b5s", s * 1e6),
                ifelse(s < 1, sprintf("%.2f\u00a0ms", s * 1e3), sprintf("%.2f\u00a0s", s))))
}
fmt_size <- function(n) ifelse(is.na(n), "not within the sizes measured",
                               formatC(n, format = "d", big.mark = ","))
fmt_ratio <- function(r) ifelse(is.na(r), "", sprintf("%.2f", r))
fmt_range <- function(r) {
  r <- r[!is.na(r)]
  if (!length(r)) "" else if (length(r) == 1) fmt_ratio(r) else paste(fmt_ratio(min(r)), "-", fmt_ratio(max(r)))
}

# A line of bench/RESULTS.md's header ("Made by `make bench` on ..."), and a
# section of it by its heading, or NULL.
results_md <- function() {
  file <- bench_path("bench", "RESULTS.md")
  if (file.exists(file)) readLines(file, encoding = "UTF-8") else NULL
}
results_md_section <- function(heading) {
  md <- results_md()
  start <- match(paste("##", heading), md)
  if (is.na(start)) return(NULL)
  rest <- md[-seq_len(start)]
  end <- grep("^## ", rest)[1]
  if (!is.na(end)) rest <- rest[seq_len(end - 1)]
  rest
}

# A figure of the source tree shown in an article: copied among the
# article's own figures (knitr's fig.path, beside the page), and linked by
# its path from the page, so that the site holds it wherever it is served.
bench_figure <- function(...) {
  src <- bench_path(...)
  if (!file.exists(src)) return(NULL)
  dest <- knitr::fig_path(paste0("-", basename(src)))
  dir.create(dirname(dest), recursive = TRUE, showWarnings = FALSE)
  file.copy(src, dest, overwrite = TRUE)
  # fig.path is <page>_files/figure-html/ in the page's folder.
  from_page <- file.path(basename(dirname(dirname(dest))), basename(dirname(dest)), basename(dest))
  knitr::include_graphics(from_page, rel_path = FALSE, error = FALSE)
}

# "remove_empty_strings (one long vector)" as `remove_empty_strings()` (one long vector).
fmt_op <- function(op) sub("^([A-Za-z0-9_.]+)(.*)$", "`\\1()`\\2", op)

# The words drawn on a figure, from bench/figures.csv (which bench/run.R
# writes with the figures): a list of file, title, y_axis, x_axis, note and
# panels, or NULL. Pages describe a figure in these words only.
figure_words <- function(file) {
  f <- bench_csv("figures.csv", c("file", "title", "y_axis", "x_axis", "note", "panels"))
  if (is.null(f) || !file %in% f$file) return(NULL)
  as.list(f[f$file == file, ])
}

# bench/per-call.csv: the seconds of one measurement, one value per round in
# the order of the rounds.
per_call_seconds <- function(per_call, measure, contender, size = NA) {
  d <- per_call[per_call$measure == measure & per_call$contender == contender &
                  (is.na(size) | per_call$size %in% size), ]
  d$seconds[order(d$round)]
}
# A range over rounds, each end formatted by `f`; one value when both ends
# read the same.
fmt_span <- function(v, f = fmt_ratio) {
  ends <- f(range(v, na.rm = TRUE))
  if (ends[[1]] == ends[[2]]) ends[[1]] else paste0(ends[[1]], "\u2013", ends[[2]])
}
# A range of times in one unit, the larger end's, to three significant
# digits: "883\u2013987 ms", not "883.00 ms\u2013987.00 ms".
fmt_time_span <- function(v) {
  v <- range(v, na.rm = TRUE)
  unit <- if (v[[2]] < 1e-3) c("\u00b5s", 1e6) else if (v[[2]] < 1) c("ms", 1e3) else c("s", 1)
  x <- v * as.numeric(unit[[2]])
  digits <- max(0, 2 - floor(log10(max(x))))
  ends <- formatC(x, format = "f", digits = digits)
  paste0(if (ends[[1]] == ends[[2]]) ends[[1]] else paste0(ends[[1]], "\u2013", ends[[2]]), "\u00a0", unit[[1]])
}
