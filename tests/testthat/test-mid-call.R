# R code that runs in the middle of a call (an interrupt's handler that
# resumes, a conversion's method) may change the call's input in place, as
# data.table's set() does, and collect what it took out. The call's answer
# is then that of the objects as it read them, and it never reads what was
# freed. Each case runs in a child R, since reading freed memory may crash;
# the valgrind and ASan runs of the suite see any such read.

# Lines for the child: `resumed(call, change)` evaluates `call` with an
# interrupt pending, which the call itself acts on at its first interrupt
# check (R checks for none before the call starts), and a handler that runs
# `change`, collects, fills memory and resumes. Each case ends by setting
# `ok`.
mid_call_code <- c(
  "suppressPackageStartupMessages(library(data.table))",
  "resumed <- function(call, change) {",
  "  fired <- 0",
  "  got <- withCallingHandlers({",
  "    tools::pskill(Sys.getpid(), tools::SIGINT)",
  "    eval(call)",
  "  }, interrupt = function(c) {",
  "    fired <<- fired + 1",
  "    eval(change, globalenv())",
  "    gc()",
  # Small and large vectors, so that what was freed is written over.
  "    junk <<- list(lapply(1:2e4, function(i) c(1, 2)), lapply(rep(2^(10:22), 2), function(k) rep(as.raw(255), k)))",
  "    invokeRestart('resume')",
  "  })",
  "  list(fired = fired, got = got)",
  "}"
)

test_that("a resumed interrupt's handler that replaces what the call reads leaves its answer as read", {
  skip_on_cran()
  skip_if_not_installed("data.table")
  big <- "strrep('ab', 3 * 2^19)"  # 3 MiB: read in slices, with checks between
  cases <- list(
    # A list element that already is a character vector is held by the list
    # alone.
    "a column joined by paste_collapse_list()" = c(
      "DT <- data.table(a = rep(c('p', 'q'), 5e4), b = 'x')",
      "want <- c(paste(DT$a, collapse = '-'), paste(DT$b, collapse = '-'))",
      "out <- resumed(quote(paste_collapse_list(DT, '-')), quote(set(DT, j = 'a', value = rep('z', 1e5))))",
      "ok <- identical(out$got, want)"
    ),
    "a column cleaned by remove_empty_strings()" = c(
      "DT <- data.table(a = rep(c('p', ''), 5e4), b = 'x')",
      "want <- list(a = rep('p', 5e4), b = rep('x', 1e5))",
      "out <- resumed(quote(remove_empty_strings(DT)), quote(set(DT, j = 'a', value = rep('z', 1e5))))",
      "ok <- identical(out$got, want)"
    ),
    "a column interleaved by interleave_string_list()" = c(
      "DT <- data.table(a = rep(c('p', 'q'), 5e4)); y <- list(rep('r', 1e5))",
      "want <- list(interleave_strings(DT$a, y[[1]]))",
      "out <- resumed(quote(interleave_string_list(DT, y)), quote(set(DT, j = 'a', value = rep('z', 1e5))))",
      "ok <- identical(out$got, want)"
    ),
    "a column compared by correct_interleave_list()" = c(
      "DT <- data.table(a = rep(c('p', 'q'), 5e4)); y <- list(rep('r', 1e5))",
      "target <- paste(interleave_strings(DT$a, y[[1]]), collapse = '')",
      "want <- list(interleave_strings(DT$a, y[[1]]))",
      "out <- resumed(quote(correct_interleave_list(target, DT, y)), quote(set(DT, j = 'a', value = rep('z', 1e5))))",
      "ok <- identical(out$got, want)"
    ),
    # One long string, read a slice at a time.
    "a long piece joined by paste_collapse()" = c(
      sprintf("DT <- data.table(a = c(%s, 'tail'))", big),
      "want <- paste(DT$a, collapse = '-')",
      "out <- resumed(quote(paste_collapse(DT$a, '-')), quote(set(DT, i = 1L, j = 'a', value = 'small')))",
      "ok <- identical(out$got, want)"
    ),
    "a long separator copied by paste_collapse()" = c(
      sprintf("DT <- data.table(s = %s)", big),
      "want <- paste(c('u', 'v'), collapse = DT$s)",
      "out <- resumed(quote(paste_collapse(c('u', 'v'), DT$s)), quote(set(DT, j = 's', value = 'small')))",
      "ok <- identical(out$got, want)"
    ),
    "a long target copied by correct_interleave()" = c(
      sprintf("DT <- data.table(t = %s)", big),
      "half <- strrep('ab', 3 * 2^18)",
      "want <- c(half, half)",
      "out <- resumed(quote(correct_interleave(DT$t, half, half)), quote(set(DT, j = 't', value = 'small')))",
      "ok <- identical(out$got, want)"
    ),
    "a long target compared by correct_interleave_list()" = c(
      sprintf("DT <- data.table(t = %s)", big),
      "half <- strrep('ab', 3 * 2^18)",
      "want <- list(c(half, half))",
      "out <- resumed(quote(correct_interleave_list(DT$t, list(half), list(half))), quote(set(DT, j = 't', value = 'small')))",
      "ok <- identical(out$got, want)"
    ),
    "a long latin1 piece translated by paste_collapse()" = c(
      # After a short latin1 piece, which the join reads first.
      "DT <- data.table(a = iconv(c('\\u00e9', strrep('\\u00e9', 3 * 2^19)), 'UTF-8', 'latin1'))",
      "want <- paste(DT$a, collapse = '-')",
      "out <- resumed(quote(paste_collapse(DT$a, '-')), quote(set(DT, i = 2L, j = 'a', value = 'small')))",
      "ok <- identical(out$got, want)"
    ),
    # What a conversion made is the call's own, held by it alone.
    "a classed element converted by nth_elem_num()" = c(
      "x <- list(structure(complex(real = 1:1e5, imaginary = 0), class = 'tarnbeck_classed'))",
      "out <- resumed(quote(nth_elem_num(x, 5)), quote(NULL))",
      "ok <- identical(out$got, 5)"
    ),
    "a long piece compared by correct_interleave_list()" = c(
      sprintf("DT <- data.table(p = %s)", big),
      "target <- paste0(DT$p, 'z')",
      "out <- resumed(quote(correct_interleave_list(target, DT, list('z'))), quote(set(DT, i = 1L, j = 'p', value = 'small')))",
      # Compared as read; the interleaving then takes the vector as it is.
      "ok <- length(out$got) == 1 && identical(out$got[[1]][2], 'z')"
    )
  )
  for (case in names(cases)) {
    got <- in_child(c(mid_call_code, cases[[case]], "give(list(out$fired, ok))"))
    expect_identical(got, list(1, TRUE), label = case)
  }
})

test_that("what a call made or read stays held across a resumed interrupt's handler that collects", {
  skip_on_cran()
  skip_if_not_installed("data.table")
  # Vectors a method makes, long enough to be read across interrupt checks
  # and to be given back to the system when collected. The interrupt is
  # pending when the call starts; R may act on it within a conversion's R
  # code, which ends the call with an error: tried again then.
  made <- c(
    "registerS3method('as.character', 'tb_made', function(x, ...) paste0(attr(x, 'tag'), seq_len(1e5)))",
    "made <- function(tag) structure(1, class = 'tb_made', tag = tag)",
    "xs <- paste0('x', seq_len(1e5)); ys <- paste0('y', seq_len(1e5))",
    # resumed(), whose handler then fills memory with vectors of the size
    # the call made, and which collects and fills memory again after the
    # call, before the answer is looked at. The call is made once before,
    # so that R has compiled the methods, and again until the interrupt is
    # acted on in the compiled work, not in a conversion's R code.
    "refill <- function() junk <<- lapply(rep(c(1e5, 4e4, 5e4), each = 8), character)",
    "settled <- function(call, change = quote(NULL)) {",
    "  eval(call)",
    "  for (try in 1:10) {",
    "    fired <- 0",
    "    inside <- FALSE",
    "    got <- tryCatch(withCallingHandlers({",
    "      tools::pskill(Sys.getpid(), tools::SIGINT)",
    "      eval(call)",
    "    }, interrupt = function(c) {",
    "      calls <- sys.calls()",
    "      at <- Position(function(cl) identical(cl, call), calls)",
    "      inside <<- !is.na(at) && !any(vapply(calls[-seq_len(at)], function(cl) {",
    "        is.name(cl[[1]]) && as.character(cl[[1]]) %in% c('as.character', 'evalq')",
    "      }, NA))",
    "      fired <<- fired + 1",
    "      eval(change, globalenv())",
    "      gc()",
    "      refill()",
    "      invokeRestart('resume')",
    "    }), error = conditionMessage)",
    "    junk <<- NULL",
    "    gc()",
    "    refill()",
    "    if (inside) break",
    "  }",
    "  list(fired = if (inside) fired else 'never in the compiled work', got = got)",
    "}",
    "mx <- made('x'); my <- made('y')"
  )
  cases <- list(
    "both vectors of interleave_strings() converted" = c(
      "out <- settled(quote(interleave_strings(mx, my)))",
      "ok <- identical(out$got, c(rbind(xs, ys)))"
    ),
    "both vectors of correct_interleave() converted" = c(
      "target <- paste(c(rbind(ys, xs)), collapse = '')",
      "out <- settled(quote(correct_interleave(target, mx, my)))",
      "ok <- identical(out$got, c(rbind(ys, xs)))"
    ),
    "both elements of interleave_string_list() converted" = c(
      "out <- settled(quote(interleave_string_list(list(mx), list(my))))",
      "ok <- identical(out$got, list(c(rbind(xs, ys))))"
    ),
    "both elements of correct_interleave_list() converted" = c(
      "target <- paste(c(rbind(ys, xs)), collapse = '')",
      "out <- settled(quote(correct_interleave_list(target, list(mx), list(my))))",
      "ok <- identical(out$got, list(c(rbind(ys, xs))))"
    ),
    # The names a cleaned element is given are made before its strings are
    # copied, across checks.
    "names made for a cleaned element" = c(
      "v <- setNames(rep(c('p', ''), 5e4), paste0('n', seq_len(1e5)))",
      "want <- list(v[nzchar(v)])",
      "out <- settled(quote(remove_empty_strings(list(v))))",
      "ok <- identical(out$got, want)"
    ),
    # setattr() replaces the names in place, and the ones there before are
    # let go: the answer has the names as they were read, before the
    # change or after it.
    "an element's names replaced while it is cleaned" = c(
      "L <- list(setNames(rep(c('p', ''), 5e4), paste0('n', seq_len(1e5))))",
      "kept <- which(nzchar(L[[1]]))",
      "want <- lapply(c('n', 'm'), function(p) list(setNames(L[[1]][kept], paste0(p, kept))))",
      "out <- settled(quote(remove_empty_strings(L)), quote(setattr(L[[1]], 'names', paste0('m', seq_len(1e5)))))",
      "ok <- identical(out$got, want[[1]]) || identical(out$got, want[[2]])"
    ),
    # One string of the targets replaced in place, the vector kept.
    "a long target replaced in place while correct_interleave_list() compares it" = c(
      "DT <- data.table(t = strrep('ab', 3 * 2^19))",
      "half <- strrep('ab', 3 * 2^18)",
      "out <- resumed(quote(correct_interleave_list(DT$t, list(half), list(half))), quote(set(DT, i = 1L, j = 't', value = 'small')))",
      "ok <- identical(out$got, list(c(half, half)))"
    )
  )
  for (case in names(cases)) {
    got <- in_child(c(mid_call_code, made, cases[[case]], "give(list(out$fired, ok))"))
    expect_identical(got, list(1, TRUE), label = case)
  }
})

test_that("a conversion's method that drops another column keeps each column under its own name", {
  skip_if_not_installed("data.table")
  registerS3method("as.character", "tarnbeck_dropper", function(x, ...) {
    data.table::set(dt, j = "a", value = NULL)
    as.character(unclass(x))
  })
  dt <- data.table::data.table(a = c("x", ""), b = c("y", "z"), c = structure(1:2, class = "tarnbeck_dropper"))
  got <- remove_empty_strings(dt)
  expect_identical(got, list(a = "x", b = c("y", "z"), c = c("1", "2")))
})
