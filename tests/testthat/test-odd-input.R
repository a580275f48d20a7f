# Every routine, every argument position, a bag of objects R users pass by
# mistake: each call gives a value of the routine's result type or a plain R
# error, R survives, the routine still works, and no input changes.

methods::setClass("tarnbeck_s4", representation(x = "character"), where = environment())

odd_bag <- function() {
  list(
    null = NULL,
    list_of_lists = list(list("a", list("b")), list()),
    environment = list2env(list(a = "x", b = "")),
    closure = function(x) x,
    builtin = sum,
    formula = y ~ x + z,
    call = quote(stop("evaluated")),
    symbol = quote(not_a_variable),
    s4 = methods::new("tarnbeck_s4", x = c("a", "")),
    factor = factor(c("b", "", "a")),
    data_frame = data.frame(p = c("a", ""), q = 1:2),
    na_logical = NA,
    na_integer = NA_integer_,
    na_double = NA_real_,
    na_character = NA_character_,
    na_complex = NA_complex_,
    logical0 = logical(),
    integer0 = integer(),
    double0 = double(),
    character0 = character(),
    complex0 = complex(),
    raw0 = raw(),
    list0 = list(),
    big_string = strrep("x", 1e6),
    long_list = as.list(rep(c("a", "", "bc"), length.out = 1e5)),
    long_vector = rep(c("a", "", NA), length.out = 1e5),
    pointer = methods::new("externalptr"),
    expression = expression(1 + 2)
  )
}

# f(a1, a2, ...) with the arguments bound to those names: do.call() would
# put the objects themselves into the call, and every error would carry them.
call_with <- function(f, args) {
  names <- paste0("a", seq_along(args))
  env <- list2env(stats::setNames(args, names), parent = environment())
  env$f <- f
  eval(as.call(c(quote(f), lapply(names, as.name))), env)
}

routines <- list(
  paste_collapse = list(paste_collapse, list(c("a", "b"), "-"), "character"),
  paste_collapse_list = list(paste_collapse_list, list(list("a", c("b", "c")), "-"), "character"),
  interleave_strings = list(interleave_strings, list(c("a", "c"), "b"), "character"),
  interleave_string_list = list(interleave_string_list, list(list("a"), list("b")), "list"),
  correct_interleave = list(correct_interleave, list("ab", "a", "b"), "character"),
  correct_interleave_list = list(correct_interleave_list, list("ab", list("a"), list("b")), "list"),
  nth_elem_num = list(nth_elem_num, list(list(1, 2:3), -1), "double"),
  nth_elem_chr = list(nth_elem_chr, list(list("a", c("b", "c")), 1), "character"),
  remove_empty_strings = list(remove_empty_strings, list(list("a", c("", "b"))), "list")
)

# Checks are gathered and reported together: a few thousand single
# expectations would cost more than the calls themselves.
test_that("odd input gives a result of the right type or an R error", {
  bag <- odd_bag()
  problems <- character()
  for (name in names(routines)) {
    f <- routines[[name]][[1]]
    good <- routines[[name]][[2]]
    type <- routines[[name]][[3]]
    normal <- call_with(f, good)
    for (pos in seq_along(good)) {
      for (odd in names(bag)) {
        args <- good
        args[pos] <- list(bag[[odd]])
        before <- serialize(args, NULL)
        out <- suppressWarnings(tryCatch(call_with(f, args), error = identity))
        label <- sprintf("%s with %s as argument %d", name, odd, pos)
        if (!inherits(out, "error") && !identical(typeof(out), type)) {
          problems <- c(problems, paste(label, "gave a", typeof(out)))
        }
        if (!identical(serialize(args, NULL), before)) {
          problems <- c(problems, paste(label, "changed its input"))
        }
        if (!identical(call_with(f, good), normal)) {
          problems <- c(problems, paste(label, "broke the next call"))
        }
      }
    }
  }
  expect_identical(problems, character())
})

test_that("odd elements inside lists are answered the same way", {
  bag <- odd_bag()
  list_routines <- list(
    function(e) paste_collapse_list(list("a", e), "-"),
    function(e) interleave_string_list(list("a", e), list(e, "b")),
    function(e) correct_interleave_list(c("a", "b"), list("a", e), list(e, "b")),
    function(e) nth_elem_num(list(1, e), 1),
    function(e) nth_elem_chr(list("a", e), -1),
    function(e) remove_empty_strings(list("a", e))
  )
  problems <- character()
  for (i in seq_along(list_routines)) {
    for (odd in names(bag)) {
      before <- serialize(bag[[odd]], NULL)
      out <- suppressWarnings(tryCatch(list_routines[[i]](bag[[odd]]), error = identity))
      if (!inherits(out, "error") && !is.atomic(out) && !is.list(out)) {
        problems <- c(problems, sprintf("routine %d with %s gave a %s", i, odd, typeof(out)))
      }
      if (!identical(serialize(bag[[odd]], NULL), before)) {
        problems <- c(problems, sprintf("routine %d changed %s", i, odd))
      }
    }
  }
  expect_identical(problems, character())
})

test_that("R code run by a conversion that changes a list in place cannot reach freed memory", {
  skip_on_cran()
  skip_if_not_installed("data.table")
  # The as.character() method of x[[1]] drops the column of y paired with
  # it, then collects garbage and fills memory with doubles: the pair read
  # before the method ran is what is interleaved. In a child R, since a
  # freed element may crash R.
  got <- in_child(c(
    'y <- data.table::data.table(a = paste0(c("u", "v"), ""))',
    'registerS3method("as.character", "tarnbeck_dropper", function(x, ...) {',
    '  data.table::set(y, j = "a", value = NULL)',
    '  gc()',
    '  junk <<- lapply(1:1e4, function(i) c(1, 2))',
    '  c("p", "q")',
    '})',
    'x <- list(structure(1, class = "tarnbeck_dropper"))',
    'give(tryCatch(interleave_string_list(x, y), error = conditionMessage))'
  ))
  expect_identical(got, list(c("p", "u", "q", "v")))
})

test_that("a list given a column in place while it is read keeps one name per element", {
  skip_if_not_installed("data.table")
  registerS3method("as.character", "tarnbeck_grower", function(x, ...) {
    data.table::set(dt, j = "c", value = c("s", "t"))
    as.character(unclass(x))
  })
  grower <- structure(1:2, class = "tarnbeck_grower")
  # With a string removed (the plain list of the columns) and without.
  for (a in list(c("x", ""), c("x", "y"))) {
    dt <- data.table::data.table(a = a, b = grower)
    got <- remove_empty_strings(dt)
    expect_identical(names(got), c("a", "b"), label = paste(a, collapse = ","))
    expect_identical(got[["a"]], a[a != ""], label = paste(a, collapse = ","))
    expect_identical(got[["b"]], c("1", "2"), label = paste(a, collapse = ","))
  }
})
