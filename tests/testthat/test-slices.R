# Long strings are copied, translated and compared in slices of 1 MiB, and a
# join guesses its length after its first 256 pieces: every edge of both,
# against base R. The text repeats every 7 bytes, so that a slice taken
# from the wrong place shows.

edges <- 2^20 + c(-1, 0, 1, 2^20 + 1)
pattern_string <- function(size, chars = c("a", "b", "c", "d", "e", "f", "g")) {
  substr(strrep(paste(chars, collapse = ""), ceiling(size / length(chars))), 1, size)
}
same_bytes <- function(a, b) identical(lapply(a, charToRaw), lapply(b, charToRaw))

test_that("long pieces join as paste() joins them, at every slice edge", {
  for (size in edges) {
    s <- pattern_string(size)
    label <- paste(size, "bytes")
    expect_identical(paste_collapse(c(s, "x", s), "-"), paste(c(s, "x", s), collapse = "-"), label = label)
    expect_identical(paste_collapse(c("x", s), s), paste(c("x", s), collapse = s), label = label)
    expect_identical(paste_collapse_list(list("y", c("y", s), c(s, s)), "+"),
                     vapply(list("y", c("y", s), c(s, s)), paste, "", collapse = "+"), label = label)
  }
})

test_that("long pieces are translated as paste() translates them, at every slice edge", {
  skip_if_not(isTRUE(l10n_info()[["UTF-8"]]), "needs a UTF-8 session")
  accented <- "\u00e9\u00e0\u00fc\u00e7\u00f1\u00f8\u00e5"
  for (size in edges) {
    # One byte per character in latin1.
    wide <- latin1(substr(strrep(accented, ceiling(size / 7)), 1, size))
    label <- paste(size, "latin1 bytes")
    expect_true(same_bytes(paste_collapse(c(wide, "x", wide), "-"), paste(c(wide, "x", wide), collapse = "-")),
                label = label)
    expect_true(same_bytes(paste_collapse_list(list(c("y", wide)), "+"), paste(c("y", wide), collapse = "+")),
                label = label)
    # Native UTF-8 text with a character of two, three or four bytes across
    # the edge, translated because a latin1 piece joins it.
    if (size > 2^20 + 1) next
    for (ch in c("\u00e9", "\u20ac", "\U0001d11e")) {
      for (back in 1:3) {
        text <- paste0(pattern_string(size - back), ch, pattern_string(5))
        Encoding(text) <- "unknown"
        pieces <- c(text, latin1("\u00e9"), text)
        label <- sprintf("%d bytes, %d-byte character %d before the edge", size, nchar(ch, "bytes"), back)
        expect_true(same_bytes(paste_collapse(pieces, ""), paste(pieces, collapse = "")), label = label)
      }
    }
  }
})

test_that("long pieces are compared byte for byte, at every slice edge", {
  for (size in edges) {
    s <- pattern_string(size)
    t <- pattern_string(size, c("h", "i", "j"))
    label <- paste(size, "bytes")
    target <- paste0(s, "b", t)
    expect_identical(correct_interleave(target, c(s, t), "b"), c(s, "b", t), label = label)
    expect_identical(correct_interleave_list(target, list(c(s, t)), list("b")), list(c(s, "b", t)), label = label)
    expect_identical(correct_interleave(paste0(t, s), s, t), c(t, s), label = label)
    # One byte off at the end of a piece, and just past the first slice.
    off_end <- paste0(s, "b", substr(t, 1, size - 1), "x")
    expect_identical(correct_interleave(off_end, c(s, t), "b"), NA_character_, label = label)
    off_edge <- target
    substr(off_edge, 2^20 + 1, 2^20 + 1) <- "#"
    expect_identical(correct_interleave(off_edge, c(s, t), "b"), NA_character_, label = label)
  }
})

test_that("joins of 255, 256 and 257 pieces are what paste() gives", {
  skip_on_cran()
  # In a child R process: a read past the pieces may crash R.
  got <- in_child(c(
    "pattern <- substr(strrep('abcdefg', 800), 1, 5000)",
    "latin1 <- function(x) iconv(x, 'UTF-8', 'latin1')",
    "give(lapply(255:257, function(n) {",
    "  x <- paste0('p', seq_len(n))",
    # Long early pieces make the guess of the length matter.
    "  y <- c(rep(pattern, n), 'z')",
    "  z <- c(x, '\\u00e9')",
    "  list(",
    "    joined = identical(paste_collapse(x, ','), paste(x, collapse = ',')),",
    "    in_a_list = identical(paste_collapse_list(list(x, rev(x)), ''),",
    "                          c(paste(x, collapse = ''), paste(rev(x), collapse = ''))),",
    "    long = identical(paste_collapse(y, '-'), paste(y, collapse = '-')),",
    "    latin1 = identical(paste_collapse(latin1(z), ','), paste(z, collapse = ','))",
    "  )",
    "}))"
  ))
  expect_true(is.list(got), info = if (is.character(got)) got)
  for (i in seq_along(got)) {
    expect_identical(got[[i]], list(joined = TRUE, in_a_list = TRUE, long = TRUE, latin1 = TRUE),
                     label = paste(254 + i, "pieces"))
  }
})

test_that("a long join takes memory for the text it makes, not for what its start suggested", {
  skip_on_cran()
  skip_if_not(file.exists("/proc/self/status"), "reads /proc/self/status")
  # Long pieces first, then a million empty ones: the text is some 17 MB.
  grown <- in_child(c(
    "peak <- function() as.numeric(sub('[^0-9]*([0-9]+).*', '\\\\1', grep('^VmPeak', readLines('/proc/self/status'), value = TRUE))) * 1024",
    "x <- c(rep(strrep('a', 2^16), 300), character(1e6))",
    "before <- peak()",
    "joined <- paste_collapse(x, '')",
    "give(c(size = nchar(joined), grown = peak() - before))"
  ))
  expect_identical(grown[["size"]], 300 * 2^16)
  expect_lt(grown[["grown"]], 4 * 300 * 2^16 + 64 * 2^20)
})
