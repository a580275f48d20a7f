# Benchmarks of every tarnbeck routine against the base R and stringi idioms
# that do the same job, and against a floor: the least work any version must
# do, written with R primitives. Writes bench/RESULTS.md.
#
#   Rscript bench/run.R            (or: make bench)
#
# Every peer's result is checked against tarnbeck's on the same input before
# it is timed; a mismatch is reported in the table, never hidden.

suppressPackageStartupMessages({
  library(tarnbeck)
  library(bench)
  library(stringi)
})

message("tarnbeck ", packageVersion("tarnbeck"), " from ", find.package("tarnbeck"))

args <- commandArgs(trailingOnly = TRUE)
out_file <- if (length(args) >= 1) args[[1]] else file.path("bench", "RESULTS.md")
min_time <- as.numeric(Sys.getenv("TARNBECK_BENCH_MIN_TIME", "0.5"))

# ---- The random-number-scope routine -------------------------------------------

rng_scope <- local({
  dir <- tempfile("rngscope")
  dir.create(dir)
  file.copy(file.path("bench", "rng_scope.cpp"), dir)
  rcpp <- system.file("include", package = "Rcpp")
  old <- setwd(dir)
  Sys.setenv(PKG_CPPFLAGS = paste0("-I", shQuote(rcpp)))
  out <- system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", "rng_scope.cpp"), stdout = TRUE, stderr = TRUE)
  setwd(old)
  dll <- dyn.load(file.path(dir, paste0("rng_scope", .Platform$dynlib.ext)))
  symbol <- getNativeSymbolInfo("bench_rng_scope", dll)
  function(x) .Call(symbol, x)
})

# ---- Inputs -------------------------------------------------------------------

# Strings of 5 to 20 bytes, 1% NA.
make_strings <- function(n) {
  pool <- c(letters, LETTERS, 0:9)
  sizes <- sample(5:20, n, replace = TRUE)
  flat <- sample(pool, sum(sizes), replace = TRUE)
  x <- stri_join_list(split(flat, rep(seq_len(n), sizes)), "")
  x[runif(n) < 0.01] <- NA
  x
}

make_list <- function(n, lengths) {
  flat <- make_strings(sum(lengths))
  unname(split(flat, factor(rep(seq_len(n), lengths), levels = seq_len(n))))
}

# ---- Base R versions used by the peers ------------------------------------------

# Group codes 1..n as a factor, without factor()'s matching of labels.
as_groups <- function(g, n) structure(g, levels = as.character(seq_len(n)), class = "factor")

na_text <- function(x) {
  x[is.na(x)] <- "NA"
  x
}

base_interleave <- function(x, y) {
  nx <- length(x)
  ny <- length(y)
  if (abs(nx - ny) > 1) return(NA_character_)
  if (nx < ny) return(base_interleave(y, x))
  out <- character(nx + ny)
  out[seq.int(1L, by = 2L, length.out = nx)] <- x
  out[seq.int(2L, by = 2L, length.out = ny)] <- y
  out
}

rbind_interleave <- function(x, y) {
  nx <- length(x)
  ny <- length(y)
  if (abs(nx - ny) > 1) return(NA_character_)
  if (nx < ny) return(rbind_interleave(y, x))
  c(rbind(x, c(y, if (nx > ny) NA)))[seq_len(nx + ny)]
}

# Position by position, all lists flattened at once.
vec_interleave_list <- function(x, y) {
  nx <- lengths(x)
  ny <- lengths(y)
  n <- length(x)
  ok <- abs(nx - ny) <= 1
  swap <- nx < ny
  lead <- ifelse(swap, ny, nx)
  trail <- ifelse(swap, nx, ny)
  group <- seq_len(n)
  # Rank of each element in its result: 2k - 1 for the leading vector's k-th,
  # 2k for the trailing vector's.
  kx <- sequence(nx)
  ky <- sequence(ny)
  gx <- rep(group, nx)
  gy <- rep(group, ny)
  rx <- ifelse(swap[gx], 2L * kx, 2L * kx - 1L)
  ry <- ifelse(swap[gy], 2L * ky - 1L, 2L * ky)
  keep_x <- ok[gx]
  keep_y <- ok[gy]
  flat <- c(unlist(x)[keep_x], unlist(y)[keep_y])
  g <- c(gx[keep_x], gy[keep_y])
  r <- c(rx[keep_x], ry[keep_y])
  o <- order(g, r)
  out <- split(flat[o], as_groups(g[o], n))
  out[!ok] <- list(NA_character_)
  unname(out)
}

base_correct <- function(target, x, y) {
  if (length(x) == 0) return(y)
  if (length(y) == 0) return(x)
  t <- if (is.na(target)) "NA" else target
  a <- base_interleave(x, y)
  if (identical(paste0(na_text(a), collapse = ""), t)) return(a)
  b <- base_interleave(y, x)
  if (identical(paste0(na_text(b), collapse = ""), t)) return(b)
  NA_character_
}

# Both candidates of every position joined at once.
vec_correct_list <- function(targets, x, y) {
  t <- na_text(targets)
  a <- vec_interleave_list(x, y)
  b <- vec_interleave_list(y, x)
  # stri_join_list() leaves out empty vectors: join the others only.
  join <- function(l) {
    out <- character(length(l))
    full <- lengths(l) > 0
    out[full] <- stri_join_list(lapply(l[full], stri_replace_na), "")
    out
  }
  ja <- join(a)
  jb <- join(b)
  out <- ifelse(ja == t, a, ifelse(jb == t, b, list(NA_character_)))
  empty_x <- lengths(x) == 0
  empty_y <- lengths(y) == 0 & !empty_x
  out[empty_x] <- y[empty_x]
  out[empty_y] <- x[empty_y]
  out
}

vec_nth <- function(l, n, na) {
  lens <- lengths(l)
  k <- if (n >= 0) rep(n, length(l)) else lens + n + 1L
  ok <- k >= 1 & k <= lens
  out <- rep(na, length(l))
  out[ok] <- unlist(l, use.names = FALSE)[(cumsum(lens) - lens + k)[ok]]
  out
}

vec_remove_empty <- function(l) {
  flat <- unlist(l, use.names = FALSE)
  keep <- is.na(flat) | nzchar(flat)
  g <- rep(seq_along(l), lengths(l))
  unname(split(flat[keep], as_groups(g[keep], length(l))))
}

# ---- Workloads ------------------------------------------------------------------

# Each workload: a label, the tarnbeck call, named peers and a floor, all
# functions of no arguments over inputs made here.
workloads <- list()
add <- function(operation, label, tarnbeck, peers, floor, input) {
  workloads[[length(workloads) + 1]] <<- list(
    operation = operation, label = label, tarnbeck = tarnbeck, peers = peers,
    floor = floor, input = input, small = grepl("^3 |^2 ", label)
  )
}

set.seed(20261222)

for (n in c(3, 1e4, 1e6)) local({
  x <- make_strings(n)
  out_bytes <- as.raw(rep(0x61, nchar(paste_collapse(x, ","), "bytes")))
  add("paste_collapse", sprintf("%s strings", format(n, big.mark = ",", scientific = FALSE)),
      function() paste_collapse(x, ","),
      list(`paste(collapse =)` = function() paste(x, collapse = ","),
           `stri_flatten` = function() stri_flatten(stri_replace_na(x), ",")),
      function() { nzchar(x); rawToChar(out_bytes) },
      x)
})

for (n in c(3, 1e3, 1e5)) local({
  l <- make_list(n, sample(1:5, n, replace = TRUE))
  like_out <- vapply(l, paste, "", collapse = ",")
  add("paste_collapse_list", sprintf("%s vectors of 1-5", format(n, big.mark = ",", scientific = FALSE)),
      function() paste_collapse_list(l, ","),
      list(`vapply(paste)` = function() vapply(l, paste, "", collapse = ","),
           `stri_join_list` = function() stri_join_list(lapply(l, stri_replace_na), sep = ",")),
      function() { lengths(l); paste0(like_out) },
      l)
})

for (n in c(3, 1e4, 1e6)) local({
  x <- make_strings(ceiling(n / 2))
  y <- make_strings(floor(n / 2))
  label <- if (n == 3) "2 + 1 strings" else sprintf("%s strings", format(n, big.mark = ",", scientific = FALSE))
  add("interleave_strings", label,
      function() interleave_strings(x, y),
      list(`index assignment` = function() base_interleave(x, y),
           `c(rbind())` = function() rbind_interleave(x, y)),
      function() c(x, y),
      list(x, y))
})

for (n in c(3, 1e3, 1e5)) local({
  lx <- sample(0:10, n, replace = TRUE)
  ly <- pmax(0L, lx + sample(-1:1, n, replace = TRUE))
  x <- make_list(n, lx)
  y <- make_list(n, ly)
  flat <- c(unlist(x), unlist(y))
  groups <- factor(c(rep(seq_len(n), lx), rep(seq_len(n), ly)), levels = seq_len(n))
  add("interleave_string_list", sprintf("%s pairs", format(n, big.mark = ",", scientific = FALSE)),
      function() interleave_string_list(x, y),
      list(`Map(index assignment)` = function() unname(Map(base_interleave, x, y)),
           `unlist/split` = function() vec_interleave_list(x, y)),
      function() split(flat, groups),
      list(x, y))
})

for (n in c(2, 1e4, 1e6)) local({
  x <- make_strings(n)
  y <- make_strings(n)
  target <- paste0(na_text(c(rbind(y, x))), collapse = "")
  label <- if (n == 2) "2 + 2 pieces" else sprintf("%s + %s pieces", format(n, big.mark = ",", scientific = FALSE), format(n, big.mark = ",", scientific = FALSE))
  add("correct_interleave", label,
      function() correct_interleave(target, x, y),
      list(`paste0 of both orders` = function() base_correct(target, x, y)),
      function() { c(x, y); charToRaw(target) },
      list(target, x, y))
})

for (n in c(3, 1e3, 1e5)) local({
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
  flat <- c(unlist(x), unlist(y))
  groups <- factor(c(rep(seq_len(n), lx), rep(seq_len(n), ly)), levels = seq_len(n))
  add("correct_interleave_list", sprintf("%s targets", format(n, big.mark = ",", scientific = FALSE)),
      function() correct_interleave_list(targets, x, y),
      list(`mapply` = function() unname(mapply(base_correct, targets, x, y, SIMPLIFY = FALSE)),
           `vectorised` = function() vec_correct_list(targets, x, y)),
      function() { split(flat, groups); charToRaw(paste0(targets, collapse = "")) },
      list(targets, x, y))
})

for (n in c(3, 1e3, 1e5)) for (k in c(3, -1)) local({
  lens <- sample(0:10, n, replace = TRUE)
  num <- lapply(lens, function(m) runif(m))
  chr <- make_list(n, lens)
  nth_v <- function(v, na) {
    i <- if (k >= 0) k else length(v) + k + 1
    if (i >= 1 && i <= length(v)) v[[i]] else na
  }
  label <- sprintf("%s vectors, n = %d", format(n, big.mark = ",", scientific = FALSE), k)
  add("nth_elem_num", label,
      function() nth_elem_num(num, k),
      list(`vapply` = function() vapply(num, nth_v, numeric(1), na = NA_real_),
           `unlist/index` = function() vec_nth(num, k, NA_real_)),
      function() lengths(num),
      num)
  add("nth_elem_chr", label,
      function() nth_elem_chr(chr, k),
      list(`vapply` = function() vapply(chr, nth_v, character(1), na = NA_character_),
           `unlist/index` = function() vec_nth(chr, k, NA_character_)),
      function() lengths(chr),
      chr)
})

with_empties <- function(l, share) {
  lapply(l, function(v) {
    v[runif(length(v)) < share] <- ""
    v
  })
}
remove_peers <- function(l) {
  list(`lapply([nzchar])` = function() lapply(l, function(v) v[is.na(v) | nzchar(v)]),
       `lapply(stri_remove_empty)` = function() lapply(l, stri_remove_empty),
       `unlist/split` = function() vec_remove_empty(l))
}
for (n in c(3, 1e3, 1e5)) local({
  l <- with_empties(make_list(n, sample(0:10, n, replace = TRUE)), 0.2)
  flat <- unlist(l)
  add("remove_empty_strings", sprintf("%s vectors, 20%% empty", format(n, big.mark = ",", scientific = FALSE)),
      function() remove_empty_strings(l), remove_peers(l),
      function() { lengths(l); nzchar(flat) },
      l)
})
for (n in c(1e5, 1e6)) local({
  l <- with_empties(list(make_strings(n)), 0.9)
  flat <- l[[1]]
  add("remove_empty_strings", sprintf("1 vector of %s, 90%% empty", format(n, big.mark = ",", scientific = FALSE)),
      function() remove_empty_strings(l), remove_peers(l),
      function() { lengths(l); nzchar(flat) },
      l)
})

# ---- Measuring --------------------------------------------------------------------

measure <- function(fn) {
  m <- bench::mark(fn(), min_time = min_time, min_iterations = 10, check = FALSE,
                   filter_gc = TRUE, memory = TRUE)
  list(median = as.numeric(m$median), mem = as.numeric(m$mem_alloc))
}

fmt_time <- function(s) format(bench::as_bench_time(s))
fmt_mem <- function(b) format(bench::as_bench_bytes(b))
fmt_ratio <- function(r) if (is.na(r)) "" else sprintf("%.2f", r)

rows <- list()
for (w in workloads) {
  message(w$operation, ": ", w$label)
  expected <- w$tarnbeck()
  t <- measure(w$tarnbeck)
  peers <- lapply(names(w$peers), function(name) {
    same <- identical(w$peers[[name]](), expected)
    c(list(name = name, same = same), measure(w$peers[[name]]))
  })
  floor <- measure(w$floor)
  scope <- measure(function() rng_scope(w$input))
  valid <- Filter(function(p) p$same, peers)
  fastest <- if (length(valid)) min(vapply(valid, function(p) p$median, 0)) else NA
  # On the smallest inputs the floor is the cost every routine pays by design.
  base <- if (w$small) scope$median else floor$median
  rows[[length(rows) + 1]] <- c(w$operation, w$label, "**tarnbeck**", fmt_time(t$median), fmt_mem(t$mem),
                                fmt_ratio(fastest / t$median), fmt_ratio(t$median / base))
  for (p in peers) {
    rows[[length(rows) + 1]] <- c(w$operation, w$label, paste0(p$name, if (!p$same) " (MISMATCH)"),
                                  fmt_time(p$median), fmt_mem(p$mem), "", "")
  }
  rows[[length(rows) + 1]] <- c(w$operation, w$label, "floor", fmt_time(floor$median), fmt_mem(floor$mem), "", "")
  rows[[length(rows) + 1]] <- c(w$operation, w$label, "rng scope only", fmt_time(scope$median), fmt_mem(scope$mem), "", "")
}

# ---- Writing ------------------------------------------------------------------------

cpu <- tryCatch({
  info <- readLines("/proc/cpuinfo")
  sub(".*: ", "", grep("^model name", info, value = TRUE)[1])
}, error = function(e) "unknown", warning = function(w) "unknown")
header <- c(
  "# Benchmark results",
  "",
  "Made by `make bench` (`bench/run.R`). Medians of `bench::mark()` with at least",
  sprintf("%s s and 10 iterations per expression, iterations with a garbage collection", min_time),
  "left out where there were others.",
  "",
  sprintf("- Machine: %s, %d cores; %s", cpu, parallel::detectCores(), R.version.string),
  sprintf("- Packages: tarnbeck %s, Rcpp %s, stringi %s, bench %s",
          packageVersion("tarnbeck"), packageVersion("Rcpp"), packageVersion("stringi"), packageVersion("bench")),
  sprintf("- Date: %s", format(Sys.Date())),
  "",
  "*peer / tarnbeck*: the fastest peer's median over tarnbeck's (above 1: tarnbeck is faster).",
  "*tarnbeck / floor*: tarnbeck's median over the floor's, the least work any version must do;",
  "on the smallest inputs the floor is the routine that only enters and leaves Rcpp's",
  "random-number scope, the cost that every routine pays by design.",
  "A peer marked MISMATCH gave another result than tarnbeck and takes no part in the ratio.",
  "",
  "| operation | workload | contender | median | mem_alloc | peer / tarnbeck | tarnbeck / floor |",
  "|---|---|---|---:|---:|---:|---:|"
)
lines <- vapply(rows, function(r) paste0("| ", paste(r, collapse = " | "), " |"), "")
writeLines(c(header, lines), out_file)
message("wrote ", out_file)
