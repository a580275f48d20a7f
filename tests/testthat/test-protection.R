# What a call has made stays protected while R runs code before the call
# returns: leaving the random-number scope assigns .Random.seed, and a
# binding on it may collect garbage and allocate, reusing whatever was
# collected.

test_that("results survive a collection and new allocations while the scope is left", {
  local_seed_state()
  set.seed(1)
  seed <- .Random.seed
  junk <- NULL
  local_seed_binding(function(v) {
    if (!missing(v)) {
      seed <<- v
      gc()
      junk <<- lapply(1:1000, function(i) list(as.character(i), c(i, i), list(i), i + 0.5))
    }
    seed
  })
  cases <- list(
    list(quote(paste_collapse(c("a", "b"), "-")), "a-b"),
    list(quote(paste_collapse_list(list(c("a", "b"), 1:2), "+")), c("a+b", "1+2")),
    list(quote(interleave_strings(c("a", "b"), "c")), c("a", "c", "b")),
    list(quote(interleave_string_list(list("a"), list("b"))), list(c("a", "b"))),
    list(quote(correct_interleave("ab", "a", "b")), c("a", "b")),
    list(quote(correct_interleave_list("ab", list("a"), list("b"))), list(c("a", "b"))),
    list(quote(nth_elem_num(list(1:3, c(2.5, 3)), 2)), c(2, 3)),
    list(quote(nth_elem_chr(list(c("p", "q")), -1)), "q"),
    list(quote(remove_empty_strings(list(c(a = "x", b = "", c = "y")))), list(c(a = "x", c = "y")))
  )
  # Plain code until the binding is gone: testthat may draw random numbers.
  got <- lapply(cases, function(case) lapply(1:2, function(i) eval(case[[1]])))
  rm(".Random.seed", envir = globalenv())
  for (k in seq_along(cases)) {
    expect_identical(got[[k]], rep(list(cases[[k]][[2]]), 2), label = deparse(cases[[k]][[1]]))
  }
})

# Objects whose conversion runs R code that, once the conversion is done,
# collects garbage and fills memory (`collect:` tags), or leaves R collecting
# at every allocation until the call returns (`torture:` tags): whatever the
# call made before and keeps unprotected is then collected and overwritten.
# A tag converts to the strings tag1 and tag2 (or tag1 to tagn); a list
# object to its items.
protection_code <- c(
  "hook <- function(tag) {",
  "  if (startsWith(tag, 'collect:')) {",
  "    gc()",
  # Vectors of one string and of two, each of a size class R keeps apart.
  "    junk <<- list(as.list(paste0('j', 1:3000)), lapply(1:3000, function(i) c(paste0('j', i), 'k')))",
  "  } else if (startsWith(tag, 'torture:')) {",
  "    gctorture(TRUE)",
  "  }",
  "  sub('^[a-z]+:', '', tag)",
  "}",
  "registerS3method('as.character', 'tb_conv', function(x, ...) {",
  "  tag <- sub('^[a-z]+:', '', attr(x, 'tag'))",
  "  value <- if (attr(x, 'n') == 0) character() else paste0(tag, seq_len(attr(x, 'n')))",
  "  hook(attr(x, 'tag'))",
  "  value",
  "})",
  "registerS3method('as.character', 'tb_stop', function(x, ...) { hook(attr(x, 'tag')); stop('boom') })",
  "registerS3method('as.list', 'tb_list', function(x, ...) { hook(attr(x, 'tag')); attr(x, 'items') })",
  "tb <- function(tag, n = 2) structure(1, class = 'tb_conv', tag = tag, n = n)",
  "tb_list <- function(items, tag) structure(1, class = 'tb_list', tag = tag, items = items)",
  "tb_stop <- function(tag) structure(1, class = 'tb_stop', tag = tag)",
  # The value or the error (its class, message and call), R collecting at
  # every allocation from where the conversion says, or from the start.
  "outcome <- function(expr, torture = FALSE) {",
  "  if (torture) gctorture(TRUE)",
  "  got <- tryCatch(expr, error = function(e) list(class(e)[[1]], conditionMessage(e), conditionCall(e)))",
  "  gctorture(FALSE)",
  "  junk <- lapply(1:3000, function(i) list(as.character(i), i))",
  "  got",
  "}"
)

test_that("what a call converts stays protected while later conversions, the operation and its error run", {
  skip_on_cran()
  # Each row: the call and its value. Arguments are converted from the
  # last to the first, and at each position of a pair walk the element of
  # the second list first: a `collect:` object is converted after the
  # others, a `torture:` one leaves R collecting through the rest.
  rows <- list(
    "paste_collapse(), x converted" = list("paste_collapse(tb('torture:x'), '-')", "x1-x2"),
    "paste_collapse_list(), elements converted" =
      list("paste_collapse_list(list(tb('collect:x'), 'a', tb('torture:y')), '-')", c("x1-x2", "a", "y1-y2")),
    "paste_collapse_list(), the list converted" =
      list("paste_collapse_list(tb_list(list(c('a', 'b'), 1:2), 'torture:'), '-')", c("a-b", "1-2")),
    "interleave_strings(), x alone" = list("interleave_strings(tb('torture:x'), c('p', 'q'))", c("x1", "p", "x2", "q")),
    "interleave_strings(), y alone" = list("interleave_strings(c('p', 'q'), tb('torture:y'))", c("p", "y1", "q", "y2")),
    "interleave_strings(), y kept while x converts" =
      list("interleave_strings(tb('collect:x'), tb('y'))", c("x1", "y1", "x2", "y2")),
    "interleave_strings(), both" = list("interleave_strings(tb('torture:x'), tb('y'))", c("x1", "y1", "x2", "y2")),
    # With nothing from x, the result is a vector of y's length, made where
    # R would put a collected y.
    "interleave_strings(), y kept while the result is made" =
      list("interleave_strings(tb('torture:x', 0), tb('y', 1))", "y1"),
    "interleave_string_list(), the x element alone" =
      list("interleave_string_list(list(tb('torture:x')), list(c('p', 'q')))", list(c("x1", "p", "x2", "q"))),
    "interleave_string_list(), the y element alone" =
      list("interleave_string_list(list(c('p', 'q')), list(tb('torture:y')))", list(c("p", "y1", "q", "y2"))),
    "interleave_string_list(), the y element kept while the x element converts" =
      list("interleave_string_list(list('a', tb('collect:x')), list('b', tb('y')))",
           list(c("a", "b"), c("x1", "y1", "x2", "y2"))),
    "interleave_string_list(), the y element kept while the answer is made" =
      list("interleave_string_list(list('a', tb('torture:x', 0)), list('b', tb('y', 1)))", list(c("a", "b"), "y1")),
    # A converted y long enough for R to give its memory back to the system
    # when it is collected.
    "interleave_string_list(), a long y element kept while the answer is made" =
      list("interleave_string_list(list(tb('torture:x', 2e4)), list(tb('y', 2e4)))",
           list(c(rbind(paste0("x", 1:2e4), paste0("y", 1:2e4))))),
    "interleave_string_list(), both elements" =
      list("interleave_string_list(list(tb('torture:x'), 'a'), list(tb('y'), 'b'))",
           list(c("x1", "y1", "x2", "y2"), c("a", "b"))),
    "interleave_string_list(), y kept while the list x converts" =
      list("interleave_string_list(tb_list(list('a'), 'collect:'), tb_list(list('b'), ''))", list(c("a", "b"))),
    "correct_interleave(), x alone" =
      list("correct_interleave('x1px2q', tb('torture:x'), c('p', 'q'))", c("x1", "p", "x2", "q")),
    "correct_interleave(), y alone" =
      list("correct_interleave('py1qy2', c('p', 'q'), tb('torture:y'))", c("p", "y1", "q", "y2")),
    "correct_interleave(), y kept while x converts" =
      list("correct_interleave('y1x1y2x2', tb('collect:x'), tb('y'))", c("y1", "x1", "y2", "x2")),
    "correct_interleave(), both" =
      list("correct_interleave('x1y1x2y2', tb('torture:x'), tb('y'))", c("x1", "y1", "x2", "y2")),
    # A symbol is made a string of its name, which must be held while the
    # other argument converts.
    "interleave_strings(), a symbol y kept while x converts" =
      list("interleave_strings(tb('collect:x', 1), quote(s))", c("x1", "s")),
    "correct_interleave(), a symbol y kept while x converts" =
      list("correct_interleave('x1s', tb('collect:x', 1), quote(s))", c("x1", "s")),
    "interleave_string_list(), a symbol y element kept while the x element converts" =
      list("interleave_string_list(list(tb('collect:x', 1)), list(quote(s)))", list(c("x1", "s"))),
    "correct_interleave_list(), a symbol y element kept while the x element converts" =
      list("correct_interleave_list('sx1', list(tb('collect:x', 1)), list(quote(s)))", list(c("s", "x1"))),
    "correct_interleave_list(), the targets converted" =
      list("correct_interleave_list(tb('torture:ab'), list('a', 'a'), list('b1', 'b2'))", list(c("a", "b1"), c("a", "b2"))),
    "correct_interleave_list(), both lists kept while the targets convert" =
      list("correct_interleave_list(tb('collect:ab'), tb_list(list('a', 'a'), ''), tb_list(list('b1', 'b2'), ''))",
           list(c("a", "b1"), c("a", "b2"))),
    "correct_interleave_list(), the y element kept while the x element converts" =
      list("correct_interleave_list(c('ab', 'x1y1x2y2'), list('a', tb('collect:x')), list('b', tb('y')))",
           list(c("a", "b"), c("x1", "y1", "x2", "y2"))),
    "correct_interleave_list(), both elements" =
      list("correct_interleave_list('y1x1y2x2', list(tb('torture:x')), list(tb('y')))", list(c("y1", "x1", "y2", "x2"))),
    "nth_elem_num(), the list and its elements converted" =
      list("nth_elem_num(tb_list(list(1:2, c(2.5, 3), 4 + 0i, as.raw(9)), 'torture:'), -1)", c(2, 3, 4, 9)),
    "nth_elem_chr(), elements converted" =
      list("nth_elem_chr(list(tb('collect:x'), 1:3, tb('torture:y'), c(TRUE, NA)), 2)", c("x2", "2", "y2", NA)),
    "remove_empty_strings(), elements converted" =
      list("remove_empty_strings(list(tb('collect:x'), c(a = '', b = 'p'), tb('torture:y')))",
           list(c("x1", "x2"), c(b = "p"), c("y1", "y2"))),
    "remove_empty_strings(), the list converted" =
      list("remove_empty_strings(tb_list(list(a = c('', 'p'), b = 'q'), 'torture:'))", list(a = "p", b = "q"))
  )
  # Errors, with the call as the caller wrote it: R collects from where a
  # conversion says, or through all of a call that converts nothing.
  errors <- list(
    "a refused argument" = list("paste_collapse('a', c('x', 'y'))", "Rcpp::not_compatible", "expecting a single value", TRUE),
    "a refused position" = list("nth_elem_chr(list('a'), 'x')", "Rcpp::not_compatible", "not compatible with requested type", TRUE),
    "a refused element after a conversion" =
      list("paste_collapse_list(list(tb('torture:x'), sum), '-')", "Rcpp::not_compatible", "not compatible with STRSXP", FALSE),
    "a refused x after y converts" =
      list("interleave_strings(sum, tb('torture:y'))", "Rcpp::not_compatible", "not compatible with STRSXP", FALSE),
    "a refused x element after the y element converts" =
      list("interleave_string_list(list(sum), list(tb('torture:y')))", "Rcpp::not_compatible", "not compatible with STRSXP", FALSE),
    "a refused target after x converts" =
      list("correct_interleave(1, tb('torture:x'), 'b')", "Rcpp::not_compatible", "expecting a string", FALSE),
    "a refused element after the targets convert" =
      list("correct_interleave_list(tb('torture:t'), list(sum, 'a'), list('b', 'c'))", "Rcpp::not_compatible", "not compatible with STRSXP", FALSE),
    "a refused element after the list converts" =
      list("nth_elem_num(tb_list(list(1, '2'), 'torture:'), 1)", "Rcpp::not_compatible", "not compatible with requested type", FALSE),
    "a refused element of nth_elem_chr()" =
      list("nth_elem_chr(tb_list(list('a', sum), 'torture:'), 1)", "Rcpp::not_compatible", "not compatible with STRSXP", FALSE),
    "a refused element of remove_empty_strings()" =
      list("remove_empty_strings(list(tb('torture:x'), sum))", "Rcpp::not_compatible", "not compatible with STRSXP", FALSE),
    "an error in a conversion" =
      list("paste_collapse(tb_stop('torture:'), '-')", "Rcpp::eval_error", "boom", FALSE)
  )
  calls <- c(vapply(rows, `[[`, "", 1), vapply(errors, `[[`, "", 1))
  torture <- c(rep(FALSE, length(rows)), vapply(errors, `[[`, TRUE, 4))
  got <- in_child(c(
    protection_code,
    sprintf("give(list(%s))", paste(sprintf("outcome(%s, %s)", calls, torture), collapse = ",\n"))
  ))
  expect_type(got, "list")
  names(got) <- c(names(rows), names(errors))
  for (label in names(rows)) {
    expect_identical(got[[label]], rows[[label]][[2]], label = label)
  }
  for (label in names(errors)) {
    e <- errors[[label]]
    expect_identical(got[[label]], list(e[[2]], e[[3]], str2lang(e[[1]])), label = label)
  }
})

test_that("long walks that convert, allocate or keep names at every position leave R's protection stack as they found it", {
  skip_on_cran()
  # R's protection stack has room for 50,000 entries: one entry left behind
  # per position would overflow it within each of these calls.
  n <- 6e4
  ints <- as.list(seq_len(n))
  chars <- as.character(seq_len(n))
  named <- rep(list(c(a = "", b = "x", c = "y")), n)
  pairs <- as.list(chars)
  wide <- rep(list(c(latin1("\u00e9"), "a")), n)
  rows <- list(
    "remove_empty_strings(), names kept" = list(function() remove_empty_strings(named),
                                                rep(list(c(b = "x", c = "y")), n)),
    "remove_empty_strings(), strings removed" =
      list(function() remove_empty_strings(rep(list(c("", "x")), n)), rep(list("x"), n)),
    "paste_collapse_list(), character elements" = list(function() paste_collapse_list(pairs, "-"), chars),
    "paste_collapse_list(), translated elements" =
      list(function() paste_collapse_list(wide, "-"), rep("\u00e9-a", n)),
    "nth_elem_num(), integer elements" = list(function() nth_elem_num(ints, 1), as.numeric(seq_len(n))),
    "nth_elem_num(), complex elements" =
      list(function() nth_elem_num(rep(list(complex(real = c(1, 2))), n), -1), rep(2, n)),
    "nth_elem_num(), complex elements with an imaginary part" =
      list(function() suppressWarnings(nth_elem_num(rep(list(c(1i, 2)), n), -1)), rep(2, n)),
    "nth_elem_num(), classed elements coerced" =
      list(function() nth_elem_num(rep(list(factor(c("p", "q"))), n), 2), rep(2, n)),
    "nth_elem_chr(), integer elements" = list(function() nth_elem_chr(ints, 1), chars),
    "interleave_string_list(), character pairs" =
      list(function() interleave_string_list(pairs, pairs), lapply(chars, function(s) c(s, s))),
    "interleave_string_list(), NA answers" =
      list(function() interleave_string_list(pairs, list()), rep(list(NA_character_), n)),
    "correct_interleave_list(), character pairs" =
      list(function() correct_interleave_list(paste0(chars, chars), pairs, pairs), lapply(chars, function(s) c(s, s))),
    "correct_interleave_list(), pairs that spell neither order" =
      list(function() correct_interleave_list(chars, pairs, pairs), rep(list(NA_character_), n)),
    "correct_interleave_list(), NA answers" =
      list(function() correct_interleave_list(chars, pairs, list()), rep(list(NA_character_), n)),
    "paste_collapse_list()" = list(function() paste_collapse_list(ints, ""), chars),
    "remove_empty_strings()" = list(function() remove_empty_strings(ints), as.list(chars)),
    "nth_elem_chr()" = list(function() nth_elem_chr(lapply(ints, factor), 1), chars),
    "interleave_string_list()" = list(function() interleave_string_list(ints, ints),
                                      lapply(chars, function(s) c(s, s))),
    "correct_interleave_list()" = list(function() correct_interleave_list(paste0(chars, chars), ints, ints),
                                       lapply(chars, function(s) c(s, s)))
  )
  for (label in names(rows)) {
    got <- tryCatch(rows[[label]][[1]](), error = conditionMessage)
    expect_identical(got, rows[[label]][[2]], label = label)
  }
})
