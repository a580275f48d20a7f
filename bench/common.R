# Inputs, the base R, stringi and vctrs peers and the C floors, shared by
# bench/run.R (time) and bench/memory.R (peak memory). The plain R versions
# that results are checked against are the test suite's.

suppressPackageStartupMessages({
  library(tarnbeck)
  library(stringi)
})
source(file.path("tests", "testthat", "helper-reference.R"))

# ---- C floors (floor.c) ---------------------------------------------------

# Builds floor.c and returns its routines as R functions named like
# tarnbeck's.
load_floors <- function() {
  dir <- tempfile("floors")
  dir.create(dir)
  file.copy(file.path("bench", "floor.c"), dir)
  old <- setwd(dir)
  on.exit(setwd(old))
  out <- system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", "floor.c"), stdout = TRUE, stderr = TRUE)
  so <- file.path(dir, paste0("floor", .Platform$dynlib.ext))
  if (!file.exists(so)) stop("building bench/floor.c failed:\n", paste(out, collapse = "\n"))
  dll <- dyn.load(so)
  names <- c("paste_collapse", "paste_collapse_list", "interleave_strings", "interleave_string_list",
             "correct_interleave", "correct_interleave_list", "nth_elem_num", "nth_elem_chr",
             "remove_empty_strings")
  # Each with the formals of tarnbeck's function and the same body, a .Call
  # of the registered symbol, so that the R side of a call costs the same.
  fns <- lapply(names, function(name) {
    symbol <- getNativeSymbolInfo(paste0("floor_", name), dll)
    args <- formals(getExportedValue("tarnbeck", name))
    f <- function() NULL
    formals(f) <- args
    body(f) <- as.call(c(quote(.Call), quote(symbol), lapply(names(args), as.name)))
    f
  })
  stats::setNames(fns, names)
}

# ---- Inputs -------------------------------------------------------------------

# Strings of 5 to 20 bytes, a share `na` of them NA.
make_strings <- function(n, na = 0.01) {
  x <- stri_rand_strings(n, sample(5:20, n, replace = TRUE))
  x[runif(n) < na] <- NA
  x
}

make_list <- function(n, lengths, na = 0.01) {
  flat <- make_strings(sum(lengths), na)
  unname(split(flat, factor(rep(seq_len(n), lengths), levels = seq_len(n))))
}

with_empties <- function(l, share) {
  lapply(l, function(v) {
    v[runif(length(v)) < share] <- ""
    v
  })
}

# ---- Peers: what a user writes today -------------------------------------------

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
  # nzchar() is TRUE for NA: NA strings stay.
  keep <- nzchar(flat)
  g <- rep(seq_along(l), lengths(l))
  unname(split(flat[keep], as_groups(g[keep], length(l))))
}

