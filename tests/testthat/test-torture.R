# Every point where the library lets R code run mid-call, with R code there
# that changes the call's input by reference and collects (see
# helper-torture.R). Run by `make torture`, on a build with the hook and
# with AddressSanitizer: a string read across such a point and not held is
# then read after it was freed, or gives a string that is no version of it.

MiB <- 2^20

# Strings whose last six bytes are ASCII, `k` telling them apart.
ascii <- function(k, size = 10) sprintf("%s%06d", strrep("x", size - 6), k)
long_ascii <- function(k) ascii(k, MiB + 100 + k)
lat1 <- function(k) latin1(sprintf("caf\u00e9 d\u00e9j\u00e0 %06d", k))
long_lat1 <- function(k) latin1(paste0(strrep("\u00e9t\u00e9", MiB / 2 + 10), sprintf("%06d", k)))
utf8 <- function(k) sprintf("\u00fcber \u65e5\u672c %06d", k)
as_bytes_string <- function(k) {
  s <- rawToChar(c(as.raw(c(0xff, 0xfe, 0x41)), charToRaw(sprintf("%06d", k))))
  Encoding(s) <- "bytes"
  s
}
# A copy of a vector that no change by reference reaches.
snapshot <- function(x) if (is.list(x)) lapply(x, snapshot) else c(x)

dt <- function(...) data.table::data.table(...)

# The cases: each makes its input, and says how to call and check.
torture_cases <- function(test = parent.frame()) {
  force(test)
  joins <- function(pieces, sep) {
    DT <- dt(x = pieces)
    S <- dt(s = sep)
    want <- snapshot(pieces)
    want_sep <- snapshot(sep)
    list(call = function() paste_collapse(DT$x, S$s), tables = list(DT, S),
         check = function(got) check_joined(got, want, want_sep))
  }
  list_joins <- function(columns, sep, others = list()) {
    DT <- do.call(dt, columns)
    S <- dt(s = sep)
    x <- if (length(others) == 0) DT else c(columns_of(DT), others)
    want <- snapshot(c(columns, lapply(others, as.character)))
    list(call = function() paste_collapse_list(x, S$s), tables = list(DT, S),
         whole = if (length(others) == 0) list(DT) else list(),
         check = function(got) {
           if (length(got) != length(want)) return("not as many strings")
           for (k in seq_along(want)) {
             ok <- check_joined(got[[k]], want[[k]], sep)
             if (!isTRUE(ok)) return(sprintf("element %d: %s", k, ok))
           }
           TRUE
         })
  }
  # The longer (or x) first, in turn.
  interleaved <- function(x, y) {
    lead <- if (length(x) < length(y)) y else x
    trail <- if (length(x) < length(y)) x else y
    out <- character(length(x) + length(y))
    out[seq(1, by = 2, length.out = length(lead))] <- lead
    out[seq(2, by = 2, length.out = length(trail))] <- trail
    out
  }
  list(
    "paste_collapse(), native strings" = joins(ascii(1:5), "<sep>-"),
    "paste_collapse(), latin1 strings and separator" = joins(c(lat1(1:3), ascii(4)), latin1("-s\u00e9p\u00e9-sep--")),
    "paste_collapse(), UTF-8 strings" = joins(utf8(1:3), "<sep>-"),
    "paste_collapse(), bytes among the strings" = joins(c(ascii(1), as_bytes_string(2), lat1(3)), "<sep>-"),
    "paste_collapse(), more than the first pieces" = joins(ascii(1:300), "<sep>-"),
    "paste_collapse(), a separator over 1 MiB" = joins(ascii(1:3), long_ascii(9)),
    "paste_collapse(), pieces over 1 MiB" = joins(c(long_ascii(1), ascii(2), long_ascii(3)), "<sep>-"),
    "paste_collapse(), a latin1 piece over 1 MiB" = joins(c(long_lat1(1), lat1(2)), "<sep>-"),
    "paste_collapse(), a latin1 separator over 1 MiB" = joins(c(lat1(1), lat1(2)), long_lat1(9)),
    "paste_collapse(), a join over 16 MiB whose rest is counted" = joins(long_ascii(1:18), "<sep>-"),
    "paste_collapse(), one string" = joins(lat1(1), "<sep>-"),
    "paste_collapse_list(), columns and other vectors" = list_joins(
      list(a = ascii(1:4), b = c(lat1(1:3), NA), c = c(utf8(1:2), as_bytes_string(3), ascii(9))), "<sep>-",
      others = list(7:8, as.name("symbol"), ascii(20))
    ),
    "paste_collapse_list(), a data.table" = list_joins(list(a = ascii(1:3), b = lat1(1:3)), "<sep>-"),
    "paste_collapse_list(), long pieces" = list_joins(list(a = c(long_ascii(1), long_lat1(2))), "<sep>-"),
    "interleave_strings()" = local({
      X <- dt(x = ascii(1:4))
      Y <- dt(y = c(lat1(1:3), NA))
      want <- interleaved(snapshot(X$x), snapshot(Y$y))
      list(call = function() interleave_strings(X$x, Y$y), tables = list(X, Y),
           check = function(got) check_strings(got, want))
    }),
    "interleave_strings(), one vector converted" = local({
      X <- dt(x = ascii(1:3))
      want <- interleaved(snapshot(X$x), as.character(1:2))
      list(call = function() interleave_strings(X$x, 1:2), tables = list(X),
           check = function(got) check_strings(got, want))
    }),
    # A vector converted first is held while the other's conversion runs R
    # code.
    "interleave_strings(), both converted" = list(
      call = function() interleave_strings(1:2, c(3.5, 4.5)),
      check = function(got) identical(got, c("1", "3.5", "2", "4.5"))
    ),
    "correct_interleave(), both converted" = list(
      call = function() correct_interleave("13.524.5", 1:2, c(3.5, 4.5)),
      check = function(got) identical(got, c("1", "3.5", "2", "4.5"))
    ),
    "interleave_string_list(), a symbol beside a converted element" = list(
      call = function() interleave_string_list(list(1:2), list(as.name("symbol"))),
      check = function(got) identical(got, list(c("1", "symbol", "2")))
    ),
    "correct_interleave_list(), a symbol beside a converted element" = list(
      call = function() correct_interleave_list("1symbol2", list(1:2), list(as.name("symbol"))),
      check = function(got) identical(got, list(c("1", "symbol", "2")))
    ),
    "interleave_string_list(), pairs" = local({
      X <- dt(a = ascii(1:3), b = lat1(1:3))
      Y <- dt(a = utf8(1:3), b = ascii(4:6))
      other <- dt(v = ascii(10:11))
      x <- c(columns_of(X), list(other$v))
      y <- c(columns_of(Y), list(3:4))
      want <- Map(interleaved, snapshot(x), c(snapshot(columns_of(Y)), list(c("3", "4"))))
      list(call = function() interleave_string_list(x, y), tables = list(X, Y, other),
           check = function(got) check_string_list(got, want))
    }),
    "interleave_string_list(), lists of different lengths" = local({
      X <- dt(a = ascii(1:3), b = ascii(4:6))
      list(call = function() interleave_string_list(X, list("a")), whole = list(X),
           check = function(got) identical(got, list(NA_character_, NA_character_)))
    }),
    # Replacements differ from the strings in their last bytes, so a long
    # piece is compared slice by slice before the difference shows.
    "correct_interleave(), a target and a piece over 1 MiB" = local({
      X <- dt(x = c(long_ascii(1), ascii(2)))
      Y <- dt(y = c(ascii(3), ascii(4)))
      Tg <- dt(t = paste(interleaved(X$x, Y$y), collapse = ""))
      want <- interleaved(snapshot(X$x), snapshot(Y$y))
      list(call = function() correct_interleave(Tg$t, X$x, Y$y), tables = list(X, Y, Tg),
           check = function(got) identical(got, NA_character_) || check_strings(got, want))
    }),
    # Pieces that nothing replaces, against a target that is.
    "correct_interleave(), pieces of some kilobytes" = local({
      x <- c(ascii(1, 5000), ascii(2, 5000))
      y <- ascii(3, 5000)
      Tg <- dt(t = paste(interleaved(x, y), collapse = ""))
      list(call = function() correct_interleave(Tg$t, x, y), tables = list(Tg),
           check = function(got) identical(got, NA_character_) || check_strings(got, interleaved(x, y)))
    }),
    "correct_interleave_list(), targets and pairs, a piece over 1 MiB" = local({
      X <- dt(a = ascii(1:2), b = c(long_ascii(3), ascii(4)))
      Y <- dt(a = ascii(5:6), b = ascii(7:8, 6000))
      want <- Map(interleaved, snapshot(columns_of(X)), snapshot(columns_of(Y)))
      Tg <- dt(t = vapply(want, paste, "", collapse = ""))
      list(call = function() correct_interleave_list(Tg$t, X, Y), tables = list(Tg), whole = list(X, Y),
           check = function(got) {
             if (!is.list(got) || length(got) != 2) return("not two elements")
             for (k in 1:2) {
               ok <- identical(got[[k]], NA_character_) || check_strings(got[[k]], want[[k]])
               if (!isTRUE(ok)) return(sprintf("element %d: %s", k, ok))
             }
             TRUE
           })
    }),
    "nth_elem_chr(), columns and converted elements" = local({
      X <- dt(a = ascii(1:3), b = lat1(1:3))
      x <- c(columns_of(X), list(factor(c("f1", "f2")), 4:6, c(1.5, 2.5), as_bytes_string(1)))
      want <- c(snapshot(X$a[2]), snapshot(X$b[2]), "f2", "5", "2.5", NA)
      list(call = function() nth_elem_chr(x, 2), tables = list(X),
           check = function(got) check_strings(got, want))
    }),
    "nth_elem_num(), numbers and conversions" = local({
      X <- dt(a = c(1.5, 2.5), b = 3:4, c = c(1 + 0i, 2 + 1i))
      x <- c(columns_of(X), list(c(complex(real = NaN, imaginary = 1), 5), structure(c(7 + 0i, 8 + 0i), class = "tarnbeck_num"), as.raw(3)))
      list(call = function() suppressWarnings(nth_elem_num(x, -1)), tables = list(X),
           check = function(got) identical(got, c(2.5, 4, 2, 5, 8, 3)))
    }),
    "nth_elem_num(), a data.table's columns converted" = local({
      # Columns long enough (over 128 bytes) that R frees them to the system
      # when they are replaced, so that reading one afterwards is seen.
      X <- dt(a = as.numeric(1:10), b = structure(complex(10, 7, 0), class = "tarnbeck_num"),
              c = c(complex(9, 1, 0), 2 + 1i), d = 1:10, e = complex(10, 6, 0))
      list(call = function() suppressWarnings(nth_elem_num(X, -1)), whole = list(X),
           check = function(got) identical(got, c(10, 7, 2, 10, 6)))
    }),
    "nth_elem_chr(), a data.table's columns converted" = local({
      X <- dt(a = ascii(1:2), b = factor(c("f1", "f2")), c = 3:4)
      want <- c(snapshot(X$a[2]), "f2", "4")
      list(call = function() nth_elem_chr(X, 2), whole = list(X),
           check = function(got) check_strings(got, want))
    }),
    "nth_elem_chr(), a position coerced with a warning" = local({
      X <- dt(a = ascii(1:3))
      list(call = function() suppressWarnings(nth_elem_chr(X, 3e9)), whole = list(X),
           check = function(got) identical(got, NA_character_))
    }),
    "remove_empty_strings(), columns, names and conversions" = local({
      X <- dt(a = c(ascii(1), "", ascii(2), "", NA), b = c("", ascii(3:6)))
      named <- dt(v = c(ascii(7), "", lat1(8)))
      data.table::setattr(named$v, "names", c(ascii(11), ascii(12), ascii(13)))
      x <- c(columns_of(X), list(named$v, c(1L, NA)))
      want <- list(snapshot(X$a[c(1, 3, 5)]), snapshot(X$b[2:5]),
                   snapshot(named$v[c(1, 3)]), c("1", NA))
      list(call = function() remove_empty_strings(x), tables = list(X, named),
           named = list(function() named$v),
           check = function(got) check_string_list(got, want))
    }),
    "remove_empty_strings(), a data frame of S4 class" = local({
      # The class lives until the test that made the case ends.
      methods::setClass("tarnbeck_frame", contains = "data.frame", where = globalenv())
      defer(if (methods::isClass("tarnbeck_frame", where = globalenv())) {
        methods::removeClass("tarnbeck_frame", where = globalenv())
      }, envir = test)
      X <- dt(a = c(ascii(1), "", ascii(2)))
      frame <- methods::new("tarnbeck_frame", data.frame(a = X$a, b = 1:3))
      want <- list(a = snapshot(X$a[c(1, 3)]), b = c("1", "2", "3"))
      list(call = function() remove_empty_strings(frame), tables = list(X),
           check = function(got) {
             # Columns of different lengths: the plain list of them.
             if (!identical(class(got), "list") || !identical(names(got), c("a", "b"))) return("not the plain list of the columns")
             check_string_list(unname(got), unname(want))
           })
    })
  )
}

test_that("R code that changes the input by reference at every point leaves every answer as read", {
  skip_unless_torture_build()
  cases <- torture_cases()
  for (name in names(cases)) {
    case <- cases[[name]]
    got <- with_torture(case$call, case$tables, case$whole, case$named)
    ok <- case$check(got)
    expect_true(isTRUE(ok), label = paste0(name, ": ", if (isTRUE(ok)) "" else ok))
  }
})

test_that("the same under gctorture, with a finalizer that changes the input at every collection", {
  skip_unless_torture_build()
  cases <- torture_cases()
  # The cases of short strings: under gctorture every allocation collects.
  cases <- cases[!grepl("MiB|long|more than", names(cases))]
  arm <- function() {
    reg.finalizer(new.env(), function(e) {
      if (tortured$finalizing) {
        torture_inputs()
        arm()
      }
    })
  }
  for (name in names(cases)) {
    case <- cases[[name]]
    got <- with_torture(function() {
      # R runs a finalizer at the next point where R code runs; the hook is
      # such a point, and leaves the changes to the finalizer.
      tortured$finalizing <- TRUE
      tortured$busy <- TRUE
      arm()
      gctorture(TRUE)
      on.exit({
        gctorture(FALSE)
        tortured$finalizing <- FALSE
        tortured$busy <- FALSE
      })
      case$call()
    }, case$tables, case$whole, case$named)
    ok <- case$check(got)
    expect_true(isTRUE(ok), label = paste0(name, " under gctorture: ", if (isTRUE(ok)) "" else ok))
  }
})

test_that("failures reached at every point are the call's own, their messages whole", {
  skip_unless_torture_build()
  X <- dt(a = ascii(1:3))
  message <- paste0(strrep("\u00e9", 5000), "end")
  failing <- with_as_character(function(x, ...) stop(errorCondition(message)))
  interrupting <- with_as_character(function(x, ...) {
    signalCondition(structure(class = c("interrupt", "condition"), list()))
    "not reached"
  })
  got <- with_torture(function() {
    tryCatch(paste_collapse_list(list(X$a, failing), "-"), error = conditionMessage)
  }, list(X))
  expect_identical(got, message)
  got <- with_torture(function() {
    tryCatch(paste_collapse_list(list(X$a, interrupting), "-"), interrupt = function(i) "interrupted")
  }, list(X))
  expect_identical(got, "interrupted")
})

test_that("every point where R code may run is exercised by the cases above", {
  skip_unless_torture_build()
  src <- test_path("..", "..", "src")
  skip_if_not(dir.exists(src), "needs the package's sources")
  files <- list.files(src, pattern = "\\.(cpp|h)$", full.names = TRUE)
  text <- vapply(files, function(f) paste(readLines(f), collapse = "\n"), "")
  names(text) <- basename(files)
  tagged <- "\\b(in_slices|in_byte_slices|for_each_checked|count_work|count_bytes|r_eval|r_coerce|r_code_may_run)\\("
  defined <- c("interrupts.h", "interrupts.cpp")
  sites <- list()
  for (file in setdiff(names(text), defined)) {
    calls <- regmatches(text[[file]], gregexpr(paste0(tagged, "\\s*[^)]"), text[[file]]))[[1]]
    tags <- regmatches(text[[file]], gregexpr(paste0(tagged, "\\s*\"[^\"]+\""), text[[file]]))[[1]]
    expect_identical(length(tags), length(calls), label = paste("calls with a tag in", file))
    sites[[file]] <- sub('^[^"]*"([^"]+)"$', "\\1", tags)
    # R's own points go through the tagged functions.
    direct <- gregexpr("\\b(R_CheckUserInterrupt|Rf_eval|Rf_coerceVector)\\(", text[[file]])[[1]]
    if (file != "base_functions.cpp") {
      expect_identical(sum(direct > 0), 0L, label = paste("R's interrupt checks, evaluations and coercions called directly in", file))
    }
  }
  all_tags <- unlist(sites, use.names = FALSE)
  expect_identical(anyDuplicated(all_tags), 0L, label = "a tag used at two sites")
  hit <- ls(tortured$hits)
  expect_identical(setdiff(all_tags, hit), character(), label = "tagged points the cases never reached")
})
