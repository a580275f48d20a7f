# The memory each long job takes at its peak, against the rules the code
# keeps: a long join takes the room of its text (and the R string made from
# it), a translated join at most twice that room, a separator or target is
# copied once, nth_elem_*() reads the one value it needs, removal lets its
# buffer go before it takes a larger one, and a join longer than R allows is
# refused before it is copied. Each bound is the rule's figure with a margin
# that one more copy of the text would exceed. Rows in fresh R processes,
# which the measures need.

mib <- 2^20

test_that("long jobs take the memory their rules allow, and no more", {
  skip_unless_memory_measurable()
  # 5 * 10^6 short pieces and a long last one, with a separator: a count of
  # the text that left out the separators or the last piece would give it
  # too little room and copy it once more at the end.
  long_x <- c("x <- rep('ab', 5e6 + 1)", "x[[length(x)]] <- strrep('z', 2.5e7)")
  text <- 4e7 / mib
  bytes_x <- c(long_x, "b <- '\\xfe'", "Encoding(b) <- 'bytes'", "x[[1]] <- b")
  latin1_x <- c(long_x, "x[[1]] <- latin1('\\u00e9')")
  # Many latin1 pieces, each translated: what R allocates for one
  # translation is let go before the next, so that the room of the text and
  # the string are resident, as for a translated join. The first join a
  # process makes may find its heap to grow first (R 4.5 shows it): the
  # list's join, made second, shows the text and the string alone.
  wide <- "wide <- rep(latin1(strrep('\\u00e9', 1000)), 2e4)"
  wide_text <- (2e4 * 2001 - 1) / mib
  long_latin1 <- "x <- latin1(strrep(paste0(strrep('a', 1023), '\\u00e9'), 2^16))"
  long_latin1_text <- (2^26 + 2^16) / mib
  sep <- "sep <- strrep('-', 2^27)"
  # Too few pieces for a guess; the room, doubling from the first piece's
  # size, reaches just under 16 MiB, and the next doubling would give it
  # twice the text (three times with the string). The text is short beside
  # what else the process takes meanwhile: two and a half times it.
  doubling <- "x <- rep(strrep('a', 125000), 135)"
  # A long piece and then a short one, too few for a guess: the room the
  # long one is given leaves room for the chunk, so that the text is not
  # moved again when it is finished (three times the text, then).
  one_long <- "x <- c(strrep('a', 10 * 2^20), 'b')"
  # Each row: setup, call, its value, the size of the text (MiB), and how
  # many times that size the rule allows in address space and resident.
  # A translated join's address space is left out: R's collector, not the
  # join, decides when the R strings of slices and translations it let go
  # are freed.
  rows <- list(
    "a long join: its text and the string" =
      list(long_x, "nchar(paste_collapse(x, '-'), 'bytes')", 40000000L, text, 2, 2),
    "a long join in a list" =
      list(long_x, "nchar(paste_collapse_list(list(x), '-'), 'bytes')", 40000000L, text, 2, 2),
    "a long join whose room would double past the size counted from" =
      list(doubling, "nchar(paste_collapse(x, ''), 'bytes')", 16875000L, 16875000 / mib, 2.5, 2.5),
    "a join of a long piece and a short one" =
      list(one_long, "nchar(paste_collapse(x, '-'), 'bytes')", 10485762L, 10, 2, 2),
    "a long join of bytes-marked text" =
      list(bytes_x, "nchar(paste_collapse(x, '-'), 'bytes')", 39999999L, text, 2, 2),
    # Room at most twice the text, and the string; of the room, only what
    # is written is resident. A long piece is translated a slice at a
    # time, each slice an R string left for the collector.
    "a translated join" =
      list(latin1_x, "nchar(paste_collapse(x, '-'), 'bytes')", 40000000L, text, NA, 3),
    "a join of many translated pieces" =
      list(wide, "nchar(paste_collapse(wide, '-'), 'bytes')", 40019999L, wide_text, NA, 3),
    # One long latin1 string, translated a slice at a time: each slice's
    # translation is let go before the next is made, so that only the
    # text written and the string are resident.
    "a long latin1 string translated in slices" =
      list(long_latin1, "nchar(paste_collapse(x, '-'), 'bytes')", 67174400L, long_latin1_text, NA, 2),
    "a join of many translated pieces in a list" =
      list(wide, "nchar(paste_collapse_list(list(wide), '-'), 'bytes')", 40019999L, wide_text, NA, 2),
    # A separator that a single piece does not use: its copy alone.
    "a long separator, copied once" = list(sep, "paste_collapse('a', sep)", "a", 128, 1, 1),
    "a long separator in a list, copied once" = list(sep, "paste_collapse_list(list('a'), sep)", "a", 128, 1, 1),
    "a long target, copied once" = list(sep, "correct_interleave(sep, character(), 'b')", "b", 128, 1, 1)
  )
  # Rows with the same setup are measured in one process, in turn: a later
  # row's address space reads at least an earlier one's peak, which is
  # never above the later row's bound.
  setups <- vapply(rows, function(row) paste(row[[1]], collapse = "\n"), "")
  got <- list()
  for (setup in unique(setups)) {
    in_group <- rows[setups == setup]
    got <- c(got, memory_of(in_group[[1]][[1]], vapply(in_group, `[[`, "", 2)))
  }
  for (label in names(rows)) {
    row <- rows[[label]]
    expect_identical(got[[label]]$value, row[[3]], label = label)
    size <- row[[4]]
    if (!is.na(row[[5]])) {
      expect_lt(got[[label]]$peak, (row[[5]] + 0.15) * size + 4,
                label = paste(label, "(address space, MiB):", round(got[[label]]$peak)))
    }
    expect_lt(got[[label]]$resident, (row[[6]] + 0.15) * size + 4,
              label = paste(label, "(resident, MiB):", round(got[[label]]$resident)))
  }
})

test_that("removal lets its buffer go before it takes a larger one", {
  skip_unless_memory_measurable()
  # Every string but the first is noted in a buffer of 10^7 places, then
  # one of 1.2 * 10^7: only the larger one at the peak (it is written only
  # where a string is kept, so its address space is what shows).
  got <- memory_of(
    c("x <- list(rep('', 1e7 + 1), rep('', 1.2e7 + 1))"),
    c(call = "lengths(remove_empty_strings(x))")
  )$call
  expect_identical(got$value, c(0L, 0L))
  expect_lt(got$peak, 1.25 * 1.2e7 * 8 / mib + 8)
})

test_that("a join longer than R allows is refused before it is copied", {
  skip_unless_memory_measurable()
  # 2049 pieces of 1 MiB, all one string: some 2 GiB of text in a few MB.
  got <- memory_of(
    c("piece <- strrep('a', 2^20)",
      "x <- rep(piece, 2049)",
      "b <- strrep('\\xff', 2^20)", "Encoding(b) <- 'bytes'",
      "marked <- rep(b, 2049)"),
    c(vector = "paste_collapse(x, '')",
      list = "paste_collapse_list(list('a', x), '')",
      `bytes-marked` = "paste_collapse(marked, '-')")
  )
  for (label in names(got)) {
    expect_identical(got[[label]]$value, "std::length_error", label = label)
    # What is joined before the count reaches the end: 16 MiB.
    expect_lt(got[[label]]$peak, 64, label = label)
  }
})

test_that("nth_elem_*() reads the one value it needs, whatever the element's type", {
  skip_unless_memory_measurable()
  # Converting any of these whole would take 38 MiB or more; the complex
  # ones are read to the end for an imaginary part.
  elements <- c(
    logical = "rep(TRUE, 1e7)",
    integer = "rep(7L, 1e7)",
    double = "rep(2.5, 1e7)",
    complex = "complex(5e6)",
    `complex, imaginary part last` = "{ v <- complex(5e6); v[[5e6]] <- 1i; v }",
    raw = "as.raw(rep(1L, 2e7))"
  )
  setup <- sprintf("e%d <- list(%s)", seq_along(elements), elements)
  calls <- c(
    stats::setNames(sprintf("nth_elem_num(e%d, -2)", seq_along(elements)), paste("nth_elem_num(), ", names(elements))),
    stats::setNames(sprintf("nth_elem_chr(e%d, -2)", seq_along(elements)), paste("nth_elem_chr(), ", names(elements)))
  )
  got <- memory_of(setup, calls)
  expected <- list(1, 7, 2.5, 0, 0, 1, "TRUE", "7", "2.5", "0+0i", "0+0i", "01")
  names(expected) <- names(calls)
  for (label in names(calls)) {
    expect_identical(got[[label]]$value, expected[[label]], label = label)
    expect_lt(got[[label]]$resident, 16, label = label)
  }
})

test_that("two pieces of a gigabyte too long to join are refused before either is copied", {
  skip_if_not(identical(Sys.getenv("TARNBECK_TEST_LARGE"), "true"), "set TARNBECK_TEST_LARGE=true (needs 3 GiB)")
  skip_unless_memory_measurable()
  # Making the piece leaves a peak of address space twice its size: the
  # resident measure is the one to read.
  got <- memory_of(
    c("big <- strrep('a', 2^30)", "x <- c(big, big)"),
    c(vector = "paste_collapse(x, '-')", list = "paste_collapse_list(list(x), '-')")
  )
  for (label in names(got)) {
    expect_identical(got[[label]]$value, "std::length_error", label = label)
    expect_lt(got[[label]]$resident, 64, label = label)
  }
})

test_that("a translated join too long for R is refused once its room would pass R's limit", {
  skip_if_not(identical(Sys.getenv("TARNBECK_TEST_LARGE"), "true"), "set TARNBECK_TEST_LARGE=true (needs 4 GiB)")
  skip_unless_memory_measurable()
  # 1025 latin1 pieces of 1 MiB, 2 MiB each in UTF-8: 2050 MiB of text,
  # which cannot be counted ahead. The join's room may reach R's limit of
  # 2 GiB before it is refused, never beyond it: at the peak, that room and
  # the 1 GiB it grew from.
  got <- memory_of(
    c("x <- rep(latin1(strrep('\\u00e9', 2^20)), 1025)"),
    c(vector = "paste_collapse(x, '')")
  )$vector
  expect_identical(got$value, "std::length_error")
  expect_lt(got$peak, 3 * 1024 + 512)
})

test_that("a translated join whose last pieces pass R's limit is refused as the call's own", {
  skip_if_not(identical(Sys.getenv("TARNBECK_TEST_LARGE"), "true"), "set TARNBECK_TEST_LARGE=true (needs 5 GiB)")
  # Translated, so not counted ahead; the last pieces are short enough to
  # need no room of their own.
  got <- in_child(c(
    "x <- c(iconv('\\u00e9', 'UTF-8', 'latin1'), strrep('a', 2^31 - 100), strrep('b', 100), strrep('c', 100))",
    "give(tryCatch(paste_collapse(x, ''), error = function(e) c(class(e)[[1]], conditionMessage(e))))"
  ))
  expect_identical(got, c("std::length_error", "R character strings are limited to 2^31-1 bytes"))
})

test_that("removal shares the list's attributes with its input instead of copying them", {
  skip_if_not_installed("lobstr")
  # An element that loses a string, and one converted: either makes a new
  # list, whose attributes but the names are the input's own objects. The
  # names are read once, as they are when the walk starts.
  x <- structure(list(u = c(a = "p", b = ""), v = 1:2), meta = list(runif(1e4)), stamp = Sys.time(),
                 class = "tarnbeck_record")
  out <- remove_empty_strings(x)
  plain <- out
  attributes(plain) <- list(names = names(out))
  expect_identical(plain, list(u = c(a = "p"), v = c("1", "2")))
  kept <- setdiff(names(attributes(x)), "names")
  expect_identical(attributes(out)[kept], attributes(x)[kept])
  expect_identical(lobstr::obj_addrs(attributes(out)[kept]), lobstr::obj_addrs(attributes(x)[kept]))
})

test_that("a join of exactly R's limit is made, and one byte more is refused, however its pieces fall", {
  skip_if_not(identical(Sys.getenv("TARNBECK_TEST_LARGE"), "true"), "set TARNBECK_TEST_LARGE=true (needs 8 GiB)")
  skip_unless_memory_measurable()
  # R's limit is 2^31 - 1 bytes. Each row: a join that reaches it exactly,
  # whose pieces differ by one byte from a join that passes it. A count
  # that takes a piece twice, or leaves out a separator, misses by more.
  rows <- list(
    "two long pieces" = c("x <- c(strrep('a', 2^30), strrep('b', 2^30 - 2))"),
    "a long piece, then many short ones" =
      c("m <- 1e6", "x <- c(strrep('a', 2^31 - 1 - 2 * m), rep('b', m))"),
    "many short pieces, then a long one" =
      c("m <- 1e6", "x <- c(rep('b', m), strrep('a', 2^31 - 1 - 2 * m))")
  )
  got <- in_child(c(
    sprintf("rows <- %s", paste(deparse(rows), collapse = "\n")),
    "outcome <- function(expr) tryCatch({ s <- expr; n <- nchar(s, 'bytes'); c(n, substr(s, 1, 1), substr(s, n, n)) },",
    "                                  error = function(e) class(e)[[1]])",
    "give(lapply(rows, function(setup) {",
    "  env <- new.env()",
    "  eval(parse(text = setup), env)",
    "  x <- env$x",
    "  rm(list = ls(env), envir = env)",
    "  out <- list(vector = outcome(paste_collapse(x, '-')), list = outcome(paste_collapse_list(list(x), '-')))",
    # One byte more in the first piece.
    "  x[[1]] <- paste0(x[[1]], 'c')",
    "  out$longer <- outcome(paste_collapse(x, '-'))",
    "  out$longer_list <- outcome(paste_collapse_list(list(x), '-'))",
    "  rm(x)",
    "  invisible(gc())",
    "  out",
    "}))"
  ))
  expect_true(is.list(got), info = if (is.character(got)) got)
  expect_identical(names(got), names(rows))
  ends <- list("two long pieces" = c("a", "b"), "a long piece, then many short ones" = c("a", "b"),
               "many short pieces, then a long one" = c("b", "a"))
  for (label in names(got)) {
    made <- c("2147483647", ends[[label]])
    expect_identical(got[[label]]$vector, made, label = paste(label, "(a vector)"))
    expect_identical(got[[label]]$list, made, label = paste(label, "(in a list)"))
    expect_identical(got[[label]]$longer, "std::length_error", label = paste(label, "one byte longer (a vector)"))
    expect_identical(got[[label]]$longer_list, "std::length_error", label = paste(label, "one byte longer (in a list)"))
  }
})
