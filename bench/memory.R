# Peak memory of every tarnbeck routine beside the base R idiom for the same
# job, 10^7 strings (or numbers) per input, each call in a fresh R process.
# A call's peak is the process's resident high-water mark (VmHWM, which
# counts the C++ heap and everything else) during the call, above what the
# process held once it had read its input; the kernel's mark is reset just
# before the call. Linux only. Writes bench/memory.csv, which bench/run.R
# puts into bench/RESULTS.md.
#
#   Rscript bench/memory.R        (make bench runs it)

source(file.path("bench", "common.R"))

n_total <- 1e7

# Each job: its input, tarnbeck's call and the base R idiom, as functions of
# the input.
jobs <- list(
  paste_collapse = list(
    input = function() make_strings(n_total),
    tarnbeck = function(x) paste_collapse(x, ","),
    base = function(x) paste(x, collapse = ","), idiom = "paste(collapse =)"),
  paste_collapse_list = list(
    input = function() make_list(n_total / 5, rep(5, n_total / 5)),
    tarnbeck = function(l) paste_collapse_list(l, ","),
    base = function(l) vapply(l, paste, "", collapse = ","), idiom = "vapply(paste)"),
  interleave_strings = list(
    input = function() list(make_strings(n_total / 2), make_strings(n_total / 2)),
    tarnbeck = function(i) interleave_strings(i[[1]], i[[2]]),
    base = function(i) base_interleave(i[[1]], i[[2]]), idiom = "index assignment"),
  interleave_string_list = list(
    input = function() list(make_list(n_total / 10, rep(5, n_total / 10)), make_list(n_total / 10, rep(5, n_total / 10))),
    tarnbeck = function(i) interleave_string_list(i[[1]], i[[2]]),
    base = function(i) unname(Map(base_interleave, i[[1]], i[[2]])), idiom = "Map(index assignment)"),
  correct_interleave = list(
    input = function() {
      x <- make_strings(n_total / 2)
      y <- make_strings(n_total / 2)
      list(ref_collapse(ref_interleave(y, x), ""), x, y)
    },
    tarnbeck = function(i) correct_interleave(i[[1]], i[[2]], i[[3]]),
    base = function(i) base_correct(i[[1]], i[[2]], i[[3]]), idiom = "paste0 of both orders"),
  correct_interleave_list = list(
    input = function() {
      x <- make_list(n_total / 10, rep(5, n_total / 10))
      y <- make_list(n_total / 10, rep(5, n_total / 10))
      list(vapply(seq_along(x), function(i) ref_collapse(ref_interleave(y[[i]], x[[i]]), ""), ""), x, y)
    },
    tarnbeck = function(i) correct_interleave_list(i[[1]], i[[2]], i[[3]]),
    base = function(i) unname(mapply(base_correct, i[[1]], i[[2]], i[[3]], SIMPLIFY = FALSE)),
    idiom = "mapply"),
  nth_elem_num = list(
    input = function() lapply(seq_len(n_total / 10), function(i) runif(10)),
    tarnbeck = function(l) nth_elem_num(l, -1),
    base = function(l) vapply(l, function(v) v[[length(v)]], numeric(1)), idiom = "vapply"),
  nth_elem_chr = list(
    input = function() make_list(n_total / 10, rep(10, n_total / 10)),
    tarnbeck = function(l) nth_elem_chr(l, -1),
    base = function(l) vapply(l, function(v) v[[length(v)]], character(1)), idiom = "vapply"),
  remove_empty_strings = list(
    input = function() with_empties(make_list(n_total / 10, rep(10, n_total / 10)), 0.2),
    tarnbeck = function(l) remove_empty_strings(l),
    base = function(l) lapply(l, function(v) v[nzchar(v)]), idiom = "lapply([nzchar])"),
  `remove_empty_strings (one long vector)` = list(
    input = function() with_empties(list(make_strings(n_total)), 0.9),
    tarnbeck = function(l) remove_empty_strings(l),
    base = function(l) lapply(l, function(v) v[nzchar(v)]), idiom = "lapply([nzchar])")
)

status_kb <- function(field) {
  line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
  as.numeric(sub("^[^0-9]*([0-9]+).*$", "\\1", line))
}

args <- commandArgs(trailingOnly = TRUE)
# --make NAME FILE: make the job's input and save it.
if (length(args) == 3 && args[[1]] == "--make") {
  set.seed(20261222)
  saveRDS(jobs[[args[[2]]]]$input(), args[[3]], compress = FALSE)
  quit(save = "no")
}
# --one NAME IMPL FILE: read the input (which leaves next to no garbage
# behind, so the process holds little memory it could reuse unseen), then
# measure one call.
if (length(args) == 4 && args[[1]] == "--one") {
  input <- readRDS(args[[4]])
  invisible(gc())
  before <- status_kb("VmRSS")
  cat("5", file = "/proc/self/clear_refs")
  result <- jobs[[args[[2]]]][[args[[3]]]](input)
  peak <- status_kb("VmHWM")
  cat(sprintf("%.1f\n", (peak - before) / 1024))
  quit(save = "no")
}

if (!file.exists("/proc/self/clear_refs")) stop("bench/memory.R reads the kernel's memory counters: Linux only")
rscript <- file.path(R.home("bin"), "Rscript")
csv <- file.path("bench", "memory.csv")
# TARNBECK_BENCH_ONLY=op1,op2 measures those operations alone and puts their
# new rows in place of the old ones in bench/memory.csv.
only <- strsplit(Sys.getenv("TARNBECK_BENCH_ONLY"), ",", fixed = TRUE)[[1]]
rows <- list()
for (name in if (length(only)) intersect(names(jobs), only) else names(jobs)) {
  file <- tempfile(fileext = ".rds")
  system2(rscript, c("bench/memory.R", "--make", shQuote(name), file))
  got <- vapply(c("tarnbeck", "base"), function(impl) {
    message(name, ": ", impl)
    out <- system2(rscript, c("bench/memory.R", "--one", shQuote(name), impl, file), stdout = TRUE)
    as.numeric(utils::tail(out, 1))
  }, numeric(1))
  unlink(file)
  rows[[length(rows) + 1]] <- data.frame(
    operation = name, input = sprintf("%s elements", format(n_total, big.mark = ",", scientific = FALSE)),
    tarnbeck_mb = got[["tarnbeck"]], base_mb = got[["base"]], base_idiom = jobs[[name]]$idiom
  )
}
results <- do.call(rbind, rows)
if (length(only)) {
  kept <- utils::read.csv(csv)
  results <- rbind(kept[!kept$operation %in% only, ], results)
  results <- results[order(match(results$operation, names(jobs))), ]
}
utils::write.csv(results, csv, row.names = FALSE)
message("wrote bench/memory.csv")
