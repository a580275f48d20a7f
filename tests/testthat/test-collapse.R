test_that("paste_collapse() joins in order with the separator between neighbours", {
  cases <- list(
    list("a", ",", "a"),
    list(c("a", "b", "c"), ",", "a,b,c"),
    list(c("a", "b", "c"), "", "abc"),
    list(c("a", "b", "c"), " <> ", "a <> b <> c"),
    list(c("", ""), "-", "-"),
    list(c("a", NA), "-", "a-NA"),
    list(NA_character_, "-", "NA"),
    list(c(x = "a", y = "b"), "-", "a-b"),
    list(character(), "-", "")
  )
  for (case in cases) {
    expect_identical(paste_collapse(case[[1]], case[[2]]), case[[3]],
                     label = paste(deparse(case[[1]]), "with", deparse(case[[2]])))
  }
})

test_that("the result is a new plain string", {
  x <- structure(c(a = "p", b = "q"), class = "mine", extra = 1)
  out <- paste_collapse(x, "-")
  expect_null(attributes(out))
  expect_identical(paste_collapse(NA, "-"), "NA")
  expect_false(is.na(paste_collapse(NA_character_, "-")))
})

test_that("joins keep text valid whatever the pieces' marks", {
  skip_if_not(isTRUE(l10n_info()[["UTF-8"]]), "needs a UTF-8 session")
  bytes <- function(x) {
    Encoding(x) <- "bytes"
    x
  }
  native <- "na\u00efve"
  Encoding(native) <- "unknown"
  pieces <- list(
    ascii = "abc", native = native, utf8 = "\u00e9t\u00e9", latin1 = latin1("caf\u00e9"),
    bytes = bytes(latin1("\u00e0")), na = NA_character_
  )
  seps <- list(ascii = "-", utf8 = "\u00b7", latin1 = latin1("\u00e8"), bytes = bytes(latin1("\u00e7")))
  raw_join <- function(x, sep) {
    unlist(lapply(seq_along(x), function(i) {
      c(if (i > 1) charToRaw(sep), charToRaw(if (is.na(x[[i]])) "NA" else x[[i]]))
    }))
  }
  problems <- character()
  for (a in names(pieces)) for (b in names(pieces)) for (s in names(seps)) {
    x <- c(pieces[[a]], pieces[[b]])
    sep <- seps[[s]]
    marks <- c(a, b, s)
    for (list_element in c(FALSE, TRUE)) {
      out <- if (list_element) paste_collapse_list(list(x), sep) else paste_collapse(x, sep)
      label <- paste(c(marks, if (list_element) "in a list"), collapse = " ")
      if ("bytes" %in% marks) {
        ok <- identical(charToRaw(out), raw_join(x, sep)) && Encoding(out) == "bytes"
      } else {
        ok <- identical(out, paste(ifelse(is.na(x), "NA", x), collapse = sep)) && validUTF8(out)
        if (!"latin1" %in% marks) {
          # Nothing to translate: the same bytes, marked native.
          ok <- ok && identical(charToRaw(out), raw_join(x, sep)) && Encoding(out) == "unknown"
        } else {
          # Translated: the UTF-8 text, marked so.
          ok <- ok && Encoding(out) == "UTF-8"
        }
      }
      if (!ok) problems <- c(problems, label)
    }
  }
  expect_identical(problems, character())

  # One piece: the separator plays no part.
  expect_identical(Encoding(paste_collapse(native, seps$latin1)), "unknown")
  expect_identical(paste_collapse(pieces$latin1, "-"), "caf\u00e9")
  expect_identical(nchar(paste_collapse(c(pieces$latin1, pieces$utf8), "")), 7L)
})

test_that("a list join translates each element afresh", {
  skip_if_not(isTRUE(l10n_info()[["UTF-8"]]), "needs a UTF-8 session")
  # Elements that need translating, with two pieces or more, between and
  # after ones that do not: what one join leaves behind must not reach the
  # next.
  x <- list(
    latin1(c("caf\u00e9", "cr\u00e8me")), c("a", "b"), latin1(c("\u00e0", "la", "mode")),
    "\u00e9t\u00e9", character(), c(latin1("d\u00e9j\u00e0"), "vu"), c("x", "y")
  )
  seps <- list(ascii = "-", utf8 = "\u00b7", latin1 = latin1("\u00e8"))
  for (name in names(seps)) {
    sep <- seps[[name]]
    out <- paste_collapse_list(x, sep)
    expected <- enc2utf8(vapply(x, paste, "", collapse = sep))
    label <- paste("a list joined with a", name, "separator")
    expect_identical(lapply(out, charToRaw), lapply(expected, charToRaw), label = label)
    expect_identical(Encoding(out)[c(1, 3, 6)], rep("UTF-8", 3), label = label)
  }
})

test_that("joins that need translating are marked UTF-8 in a session that is not", {
  skip_on_cran()
  got <- in_child(c(
    'u <- "caf\\u00e9"',
    'l <- iconv("cr\\u00e8me", "UTF-8", "latin1")',
    'give(list(',
    '  session = l10n_info()[["UTF-8"]],',
    '  vector = paste_collapse(c(u, "au lait"), " "),',
    '  separator = paste_collapse(c("a", "b"), "\\u00b7"),',
    '  list = paste_collapse_list(list(c(u, "x"), c(l, u), "y"), "-")',
    '))'
  ), env = "LC_ALL=C")
  expected <- list(
    session = FALSE,
    vector = "caf\u00e9 au lait",
    separator = "a\u00b7b",
    list = c("caf\u00e9-x", "cr\u00e8me-caf\u00e9", "y")
  )
  expect_identical(got, expected)
  bytes <- function(v) lapply(v, function(s) lapply(s, charToRaw))
  expect_identical(bytes(got[-1]), bytes(expected[-1]))
  expect_identical(lapply(got[-1], Encoding), list(vector = "UTF-8", separator = "UTF-8",
                                                  list = c("UTF-8", "UTF-8", "unknown")))
})

test_that("with one piece the separator plays no part, whatever its mark", {
  bytes <- function(x) {
    Encoding(x) <- "bytes"
    x
  }
  sep <- bytes("\xff")
  # A UTF-8 piece in a C session is translated (to itself) like a latin1 one
  # in a UTF-8 session; a bytes separator cannot be, and is not needed.
  cases <- list(
    list(label = "latin1 piece, UTF-8 session", piece = latin1("caf\u00e9"), ctype = NA,
         raw = charToRaw("caf\u00e9"), encoding = "UTF-8"),
    list(label = "UTF-8 piece, C session", piece = "\u00e9t\u00e9", ctype = "C",
         raw = charToRaw("\u00e9t\u00e9"), encoding = "UTF-8"),
    list(label = "bytes piece", piece = bytes("\xe0"), ctype = NA, raw = as.raw(0xe0), encoding = "bytes")
  )
  for (case in cases) {
    if (is.na(case$ctype)) {
      if (!isTRUE(l10n_info()[["UTF-8"]])) next
    } else {
      old <- Sys.getlocale("LC_CTYPE")
      if (!nzchar(suppressWarnings(Sys.setlocale("LC_CTYPE", case$ctype)))) next
      on.exit(Sys.setlocale("LC_CTYPE", old), add = TRUE)
    }
    for (list_element in c(FALSE, TRUE)) {
      label <- paste(case$label, if (list_element) "in a list")
      out <- if (list_element) {
        paste_collapse_list(list(case$piece, c("a", "b")), sep)
      } else {
        paste_collapse(case$piece, sep)
      }
      expect_identical(charToRaw(out[[1]]), case$raw, label = label)
      expect_identical(Encoding(out[[1]]), case$encoding, label = label)
      if (list_element) {
        # The other element still joins with the separator's bytes.
        expect_identical(charToRaw(out[[2]]), as.raw(c(0x61, 0xff, 0x62)), label = label)
        expect_identical(Encoding(out[[2]]), "bytes", label = label)
      }
    }
    if (!is.na(case$ctype)) Sys.setlocale("LC_CTYPE", old)
  }
})

test_that("a list element of one string gives that string, marked as a join marks it", {
  skip_if_not(isTRUE(l10n_info()[["UTF-8"]]), "needs a UTF-8 session")
  native <- "na\u00efve"
  Encoding(native) <- "unknown"
  x <- list("a", NA_character_, native, "\u00e9t\u00e9", latin1("caf\u00e9"), "")
  out <- paste_collapse_list(x, "-")
  expect_identical(out, c("a", "NA", native, "\u00e9t\u00e9", "caf\u00e9", ""))
  expect_identical(Encoding(out), c("unknown", "unknown", "unknown", "unknown", "UTF-8", "unknown"))
  expect_false(is.na(out[[2]]))
})

test_that("paste_collapse_list() collapses each element in list order", {
  x <- list(c("a", "b"), "c", character(), 1:2, factor(c("u", "v")), NA, c(x = "n"))
  expect_identical(paste_collapse_list(x, "-"), c("a-b", "c", "", "1-2", "u-v", "NA", "n"))
  expect_identical(paste_collapse_list(list(), "-"), character())
  out <- paste_collapse_list(list(a = "p", b = c("q", "r")), NA_character_)
  expect_identical(out, c("p", "qNAr"))
  expect_null(names(out))
})

test_that("the first element that is not a character vector ends the call", {
  expect_not_compatible(paste_collapse_list(list("a", NULL, list()), "-"), "not compatible with STRSXP")
  seen <- character()
  spy <- with_as_character(function(x, ...) {
    seen <<- c(seen, "spy")
    "s"
  })
  expect_not_compatible(paste_collapse_list(list(spy, sum, spy), "-"), "not compatible with STRSXP")
  expect_identical(seen, "spy")
})

test_that("a joined string beyond R's limit is refused, one at the limit made", {
  skip_if_not(identical(Sys.getenv("TARNBECK_TEST_LARGE"), "true"), "set TARNBECK_TEST_LARGE=true (needs 6 GiB)")
  big <- strrep("a", 2^30)
  x <- c(big, big)
  expect_cpp_error(paste_collapse(x, "-"), "std::length_error", "R character strings are limited to 2^31-1 bytes")
  expect_cpp_error(paste_collapse_list(list("a", x), "-"), "std::length_error",
                   "R character strings are limited to 2^31-1 bytes")
  # 2^30 + 1 + (2^30 - 2) bytes: exactly R's limit, one byte short of the
  # refusal above (with a piece one byte longer).
  x[[2]] <- strrep("b", 2^30 - 2)
  at_limit <- paste_collapse(x, "-")
  expect_identical(nchar(at_limit, "bytes"), .Machine$integer.max)
  expect_identical(substr(at_limit, 2^30 - 1, 2^30 + 2), "aa-b")
  rm(at_limit)
  x[[2]] <- strrep("b", 2^30 - 1)
  expect_cpp_error(paste_collapse(x, "-"), "std::length_error", "R character strings are limited to 2^31-1 bytes")
  rm(big, x)
  gc()
  expect_identical(paste_collapse(c("a", "b"), "-"), "a-b")
})

test_that("an interrupt within one long string is acted on at once", {
  skip_if_not(identical(Sys.getenv("TARNBECK_TEST_LARGE"), "true"), "set TARNBECK_TEST_LARGE=true (needs 3 GiB)")
  skip_on_os("windows")
  # Strings of hundreds of megabytes copied or translated, and a separator
  # of a gigabyte copied though a single piece never uses it.
  expect_interrupted_soon(
    c("wide <- strrep('\\xe9', 3e8)",
      "Encoding(wide) <- 'latin1'",
      "long <- strrep('abcdefgh', 2^23)",
      "big <- strrep('a', 1e9)"),
    list(translate = "paste_collapse(wide, '-')",
         `translate in a list` = "paste_collapse_list(list('a', wide), '-')",
         copy = "paste_collapse(rep(long, 16), '')",
         `copy in a list` = "paste_collapse_list(list('a', rep(long, 16)), '')",
         `copy of the separator` = "paste_collapse('a', big)",
         `copy of the separator, in a list` = "paste_collapse_list(list('a'), big)")
  )
})

test_that("a long string's slices join to its whole translation, whatever lies at their edges", {
  skip_if_not(isTRUE(l10n_info()[["UTF-8"]]), "needs a UTF-8 session")
  # A latin1 piece makes the join translate the long native piece, a
  # megabyte at a time. Each sequence is placed so that one of its bytes
  # falls on the first slice edge, for edges 2^20 - 1, 2^20 and 2^20 + 1.
  sequences <- list(
    emoji = "\xf0\x9f\x98\x80",
    emoji_then_stray = "\xf0\x9f\x98\x80\x80",
    euro = "\xe2\x82\xac",
    e_acute = "\xc3\xa9",
    strays = strrep("\x80", 7),
    cut_short = "\xf0\x9f\x98a",
    lead_alone = "\xc3a",
    five_byte_lead = "\xf8\x88\x80\x80\x80",
    invalid_lead = "\xff\x80\x80"
  )
  l1 <- latin1("\u00e9")
  problems <- character()
  for (edge in 2^20 + (-1:1)) {
    for (name in names(sequences)) {
      sq <- sequences[[name]]
      for (offset in seq_len(nchar(sq, type = "bytes"))) {
        s <- paste0(strrep("a", edge - offset + 1), sq, "b")
        Encoding(s) <- "unknown"
        x <- c(s, l1)
        if (!identical(paste_collapse(x, ""), paste(x, collapse = "")) ||
            !identical(paste_collapse_list(list(x), "-"), paste(x, collapse = "-"))) {
          problems <- c(problems, sprintf("%s at byte %d of edge %d", name, offset, edge))
        }
      }
    }
  }
  expect_identical(problems, character())
})

# Runs `code` in a child R process (as in_child()) whose virtual memory is
# limited to `kb` kilobytes by the shell's ulimit.
in_limited_child <- function(code, kb) {
  script <- tempfile("tarnbeck-child-", fileext = ".R")
  result <- tempfile("tarnbeck-child-", fileext = ".rds")
  on.exit(unlink(c(script, result)))
  writeLines(c(
    sprintf("give <- function(x) saveRDS(x, %s)", deparse(result)),
    "suppressPackageStartupMessages(library(tarnbeck))",
    code
  ), script)
  command <- sprintf("ulimit -v %d && exec %s --vanilla %s", as.integer(kb),
                     shQuote(file.path(R.home("bin"), "Rscript")), shQuote(script))
  output <- suppressWarnings(system2("sh", c("-c", shQuote(command)), stdout = TRUE, stderr = TRUE,
                                     env = paste0("R_LIBS=", shQuote(paste(.libPaths(), collapse = .Platform$path.sep)))))
  if (!file.exists(result)) {
    return(paste(c("the child R gave nothing:", utils::tail(output, 10)), collapse = "\n"))
  }
  readRDS(result)
}

test_that("a long join takes about twice its text at the peak, whatever its first pieces suggest", {
  skip_on_cran()
  skip_on_os(c("windows", "mac", "solaris"))
  # Sanitizers reserve more address space than any limit allows.
  skip_if(grepl("asan|valgrind", Sys.getenv("LD_PRELOAD")), "under a sanitizer")
  # Long first pieces, then millions of short ones: a guess from the first
  # pieces would be far too high. Under a limit of what the process holds
  # and a few hundred megabytes more, paste() and tarnbeck both join it,
  # and neither raises the peak of virtual memory by much more than twice
  # the text.
  code <- c(
    "peak <- function() as.numeric(gsub('[^0-9]', '', grep('^VmPeak', readLines('/proc/self/status'), value = TRUE)))",
    "size <- function() as.numeric(gsub('[^0-9]', '', grep('^VmSize', readLines('/proc/self/status'), value = TRUE)))",
    "x <- c(rep(strrep('a', 2^16), 257), rep('b', 3e6))",
    "run <- function(f) { before <- peak(); n <- tryCatch(nchar(f()), error = conditionMessage); list(n = n, mb = (peak() - before) / 1024) }",
    "size_kb <- size()",
    "give(list(size_kb = size_kb,",
    "  paste = run(function() paste(x, collapse = '')),",
    "  vector = run(function() paste_collapse(x, '')),",
    "  list = run(function() paste_collapse_list(list(x), ''))))"
  )
  probe <- in_child(code)
  expect_type(probe, "list")
  got <- in_limited_child(code, probe$size_kb + 400 * 1024)
  expect_type(got, "list")
  text <- as.integer(257 * 2^16 + 3e6)
  expect_identical(got$paste$n, text)
  for (name in c("vector", "list")) {
    expect_identical(got[[name]]$n, text, label = name)
    expect_lt(got[[name]]$mb, 2.5 * text / 2^20 + 16, label = name)
  }
})
