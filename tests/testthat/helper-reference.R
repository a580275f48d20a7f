# Plain R versions of the operations, written for clarity, to check the
# routines against on random input.
ref_collapse <- function(x, sep) {
  if (length(x) == 0) "" else paste(ifelse(is.na(x), "NA", x), collapse = sep)
}

ref_interleave <- function(x, y) {
  if (abs(length(x) - length(y)) > 1) return(NA_character_)
  if (length(x) < length(y)) return(ref_interleave(y, x))
  out <- character(length(x) + length(y))
  out[seq(1, by = 2, length.out = length(x))] <- x
  out[seq(2, by = 2, length.out = length(y))] <- y
  out
}

ref_correct <- function(target, x, y) {
  if (length(x) == 0) return(y)
  if (length(y) == 0) return(x)
  a <- ref_interleave(x, y)
  if (identical(ref_collapse(a, ""), ifelse(is.na(target), "NA", target))) return(a)
  b <- ref_interleave(y, x)
  if (identical(ref_collapse(b, ""), ifelse(is.na(target), "NA", target))) return(b)
  NA_character_
}

ref_nth <- function(v, n, na) {
  k <- if (is.na(n)) 0 else if (n >= 0) n else length(v) + n + 1
  if (k < 1 || k > length(v)) na else v[[k]]
}

ref_remove_empty <- function(v) v[is.na(v) | nzchar(v)]

# Random strings of 0 to `max` bytes with a share of NA.
random_strings <- function(n, max = 6, na = 0.05) {
  letters_ <- c(letters, LETTERS, "\u00e9")
  x <- vapply(sample(0:max, n, replace = TRUE), function(k) {
    paste(sample(letters_, k, replace = TRUE), collapse = "")
  }, "")
  x[runif(n) < na] <- NA
  x
}

random_list <- function(n, max_len = 40, ...) {
  lapply(sample(0:max_len, n, replace = TRUE), random_strings, ...)
}
