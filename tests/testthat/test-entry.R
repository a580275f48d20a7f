test_that("the routines are registered with their argument counts", {
  routines <- getDLLRegisteredRoutines("tarnbeck")$.Call
  counts <- vapply(routines, function(r) r$numParameters, integer(1))
  expect_identical(counts[order(names(counts))], c(
    tarnbeck_CharListElemsNthElem = 2L,
    tarnbeck_CorrectInterleave = 3L,
    tarnbeck_CorrectInterleave0 = 3L,
    tarnbeck_InterleaveStringList = 2L,
    tarnbeck_InterleaveStrings = 2L,
    tarnbeck_NumListElemsNthElem = 2L,
    tarnbeck_PasteCollapse = 2L,
    tarnbeck_PasteCollapseListElems = 2L,
    tarnbeck_StrListRemoveEmpties = 1L
  ))
})

test_that("only registered names resolve, with the registered argument count", {
  expect_identical(.Call("tarnbeck_PasteCollapse", c("a", "b"), "-", PACKAGE = "tarnbeck"), "a-b")
  expect_error(.Call("PasteCollapse", "a", "-", PACKAGE = "tarnbeck"), "not available")
  expect_error(.Call("_Z13PasteCollapse", "a", "-", PACKAGE = "tarnbeck"), "not available")
  expect_error(.Call(tarnbeck:::tarnbeck_PasteCollapse, "a"), "Incorrect number of arguments")
  # A symbol the library exports without registering it is not looked up.
  expect_false(is.loaded("R_init_tarnbeck", PACKAGE = "tarnbeck"))
  expect_error(getNativeSymbolInfo("R_init_tarnbeck", "tarnbeck"), "no such symbol")
  expect_false(getLoadedDLLs()[["tarnbeck"]][["dynamicLookup"]])
})

test_that("a refused argument raises a condition with message, call and cppstack", {
  cnd <- tryCatch(paste_collapse("a", c("x", "y")), error = identity)
  expect_identical(class(cnd), c("Rcpp::not_compatible", "C++Error", "error", "condition"))
  expect_identical(conditionMessage(cnd), "expecting a single value")
  expect_named(cnd, c("message", "call", "cppstack"))
  expect_null(cnd$cppstack)
  # The call is that of the R function, at any depth.
  expect_identical(deparse(conditionCall(cnd)), 'paste_collapse("a", c("x", "y"))')
  outer <- function(v) paste_collapse(v, 1)
  cnd <- tryCatch(outer("a"), error = identity)
  expect_identical(deparse(conditionCall(cnd)), "paste_collapse(v, 1)")
})

test_that("errors print with the R function's call", {
  printed <- function(expr) as.character(try(expr, silent = TRUE))
  expect_identical(printed(paste_collapse("a", c("x", "y"))),
                   "Error in paste_collapse(\"a\", c(\"x\", \"y\")) : expecting a single value\n")
  expect_identical(printed(nth_elem_num(list(1), "2")),
                   "Error in nth_elem_num(list(1), \"2\") : not compatible with requested type\n")
})

test_that("the rightmost unacceptable argument is reported", {
  expect_not_compatible(paste_collapse(list(), 2), "expecting a string")
  expect_not_compatible(paste_collapse(NULL, NULL), "expecting a string")
  expect_not_compatible(nth_elem_chr(list(NULL), "x"), "not compatible with requested type")
  expect_not_compatible(correct_interleave(1, NULL, list()), "not compatible with STRSXP")
})

test_that("every routine converts its arguments from the rightmost to the leftmost", {
  seen <- character()
  # Values whose as.character() or as.list() method notes their name.
  chr <- function(name) with_as_character(function(x, ...) {
    seen <<- c(seen, name)
    "a"
  })
  lst <- function(name) {
    class_name <- paste0("tarnbeck_order_", name)
    registerS3method("as.list", class_name, function(x, ...) {
      seen <<- c(seen, name)
      list("a")
    })
    structure(1, class = class_name)
  }
  # A target is taken as it is, never converted.
  cases <- list(
    interleave_strings = list(function() interleave_strings(chr("x"), chr("y")), c("y", "x")),
    correct_interleave = list(function() correct_interleave("aa", chr("x"), chr("y")), c("y", "x")),
    interleave_string_list = list(function() interleave_string_list(lst("x"), lst("y")), c("y", "x")),
    correct_interleave_list = list(function() correct_interleave_list(chr("targets"), lst("x"), lst("y")),
                                   c("y", "x", "targets"))
  )
  for (name in names(cases)) {
    seen <- character()
    cases[[name]][[1]]()
    expect_identical(seen, cases[[name]][[2]], info = name)
  }
})

test_that("an R error inside as.character is an Rcpp::eval_error with its own message", {
  boom <- with_as_character(function(x, ...) stop("boom"))
  expect_cpp_error(paste_collapse(boom, "-"), "Rcpp::eval_error", "boom")
  expect_cpp_error(paste_collapse_list(list("a", boom), "-"), "Rcpp::eval_error", "boom")
  odd <- with_as_character(function(x, ...) stop("100% wrong {x}"))
  expect_cpp_error(paste_collapse(odd, "-"), "Rcpp::eval_error", "100% wrong {x}")
  # A condition of the method's own making, with a message and nothing
  # else: a list of one element, like the value of a successful call.
  bare <- with_as_character(function(x, ...) {
    stop(structure(class = c("tarnbeck_bare", "error", "condition"), list(message = "bare")))
  })
  expect_cpp_error(paste_collapse(bare, "-"), "Rcpp::eval_error", "bare")
  expect_cpp_error(paste_collapse_list(list("a", bare), "-"), "Rcpp::eval_error", "bare")
})

test_that("warnings in conversions reach the caller and may end the call", {
  noisy <- with_as_character(function(x, ...) {
    warning("careful")
    "n"
  })
  expect_warning(expect_identical(paste_collapse(noisy, "-"), "n"), "careful")
  # A handler that leaves the call unwinds through the routine cleanly.
  for (i in 1:3) {
    expect_identical(tryCatch(paste_collapse(noisy, "-"), warning = function(w) "caught"), "caught")
  }
  expect_identical(paste_collapse(c("a", "b"), "-"), "a-b")
})

test_that("an interrupt inside a conversion reaches the caller as an interrupt", {
  stopper <- with_as_character(function(x, ...) {
    signalCondition(structure(class = c("interrupt", "condition"), list()))
    "not reached"
  })
  got <- tryCatch(paste_collapse(stopper, "-"), interrupt = function(i) "interrupt", error = function(e) "error")
  expect_identical(got, "interrupt")
  # One with a single field, like the value of a successful call.
  with_field <- with_as_character(function(x, ...) {
    signalCondition(structure(class = c("interrupt", "condition"), list(message = "stop now")))
    "not reached"
  })
  got <- tryCatch(paste_collapse(with_field, "-"), interrupt = function(i) "interrupt", error = function(e) "error")
  expect_identical(got, "interrupt")
  expect_identical(paste_collapse("a", "-"), "a")
})

test_that("routines can be called from within a conversion", {
  nested <- with_as_character(function(x, ...) paste_collapse(c("in", "ner"), "+"))
  expect_identical(paste_collapse(list(nested, "b")[[1]], "-"), "in+ner")
  expect_identical(paste_collapse_list(list(nested, "b"), "-"), c("in+ner", "b"))
  failing <- with_as_character(function(x, ...) {
    r <- tryCatch(paste_collapse(NULL, "-"), error = conditionMessage)
    paste("inner said", r)
  })
  expect_identical(paste_collapse(failing, "-"), "inner said not compatible with STRSXP")
})

test_that("a failed call leaves the next one unaffected", {
  for (i in 1:3) {
    expect_error(paste_collapse_list(list("a", NULL), "-"))
    expect_identical(paste_collapse_list(list("a", c("b", "c")), "-"), c("a", "b-c"))
  }
})

test_that("routines keep the random-number stream as it is", {
  local_seed(1)
  expected <- runif(3)
  set.seed(1)
  paste_collapse("a", "-")
  try(paste_collapse(NULL, "-"), silent = TRUE)
  expect_identical(runif(3), expected)
})

test_that("nothing in the namespace breaks the tools that walk it, and nothing there keeps the library going", {
  skip_on_cran()
  # In a child R: walking a malformed object may crash R. Then every object
  # of the namespace that is not a function (or a routine's registration, or
  # R's own bookkeeping) goes, and a few garbage
  # collections later an error and a restart through a call still arrive
  # as they should.
  got <- in_child(c(
    'ns <- asNamespace("tarnbeck")',
    'for (name in ls(ns, all.names = TRUE)) {',
    '  obj <- get(name, envir = ns)',
    '  utils::capture.output(utils::str(obj), utils::ls.str(ns))',
    '  invisible(serialize(obj, NULL))',
    '  stopifnot(isTRUE(all.equal(obj, obj)))',
    '  if (!is.function(obj) && !inherits(obj, "NativeSymbolInfo") && !startsWith(name, ".__")) {',
    '    suppressWarnings(utils::assignInNamespace(name, NULL, "tarnbeck"))',
    '  }',
    '}',
    'for (i in 1:5) {',
    '  junk <- lapply(1:1e5, function(i) list(1))',
    '  gc()',
    '}',
    'registerS3method("as.character", "tarnbeck_boom", function(x, ...) stop("boom"))',
    'registerS3method("as.character", "tarnbeck_jump", function(x, ...) invokeRestart("out"))',
    'err <- tryCatch(paste_collapse(structure(1, class = "tarnbeck_boom"), "-"), error = function(e) class(e)[1])',
    'jump <- withRestarts(paste_collapse(structure(1, class = "tarnbeck_jump"), "-"), out = function() "restarted")',
    'give(list(err, jump, paste_collapse(c("a", "b"), "-")))'
  ))
  expect_identical(got, list("Rcpp::eval_error", "restarted", "a-b"))
})

test_that("without Rcpp's library every call fails with the same clean error", {
  skip_on_cran()
  # The library loaded on its own, in an R that cannot find Rcpp: the first
  # call's lookup of Rcpp's entry points fails, and so must every other.
  so <- getLoadedDLLs()[["tarnbeck"]][["path"]]
  got <- in_child(c(
    '.libPaths(character())',
    'stopifnot(!requireNamespace("Rcpp", quietly = TRUE))',
    sprintf('dyn.load(%s)', deparse(so)),
    'call <- function() tryCatch(.Call("tarnbeck_PasteCollapse", "a", "-", PACKAGE = "tarnbeck"),',
    '                            error = conditionMessage)',
    'give(c(call(), call(), call()))'
  ), env = "R_LIBS_SITE=/nonexistent", attach = FALSE)
  expect_length(got, 3)
  expect_match(got[1], "Rcpp")
  expect_identical(got[2:3], got[c(1, 1)])
})

test_that("an interrupt caught in a conversion runs R's hooks as R's own interrupt does", {
  skip_on_cran()
  skip_on_os("windows")
  # A real SIGINT that lands in an as.character() method, delivered through
  # a call of ours and through R's own lapply(). Unhandled, each calls
  # options(interrupt) when it is set, else options(error), and ends at the
  # "abort" restart.
  got <- in_child(c(
    'ran <- character()',
    'registerS3method("as.character", "tarnbeck_sigint", function(x, ...) {',
    '  tools::pskill(Sys.getpid(), tools::SIGINT)',
    '  Sys.sleep(10)',
    '  "not reached"',
    '})',
    'obj <- structure(1, class = "tarnbeck_sigint")',
    'hooks <- list(',
    '  error = list(error = function() ran <<- c(ran, "error")),',
    '  both = list(error = function() ran <<- c(ran, "error"),',
    '              interrupt = function() ran <<- c(ran, "interrupt")))',
    'out <- list()',
    'for (h in names(hooks)) {',
    '  old <- options(hooks[[h]])',
    '  for (way in c("ours", "theirs")) {',
    '    ran <- character()',
    '    f <- if (way == "ours") function() paste_collapse(obj, "-") else function() lapply(list(obj), as.character)',
    '    value <- withRestarts(f(), abort = function() "aborted")',
    '    out[[paste(h, way)]] <- c(value, ran)',
    '  }',
    '  options(error = NULL, interrupt = NULL)',
    '}',
    'give(out)'
  ))
  expect_identical(got, list(
    `error ours` = c("aborted", "error"), `error theirs` = c("aborted", "error"),
    `both ours` = c("aborted", "interrupt"), `both theirs` = c("aborted", "interrupt")
  ))
})

test_that("every argument is required: leaving one out gives R's own error for it", {
  # Values each routine accepts, by argument name; each call leaves one out.
  given <- list(x = list("a"), y = list("b"), collapse = "-", n = 1, target = "ab", targets = "ab")
  given_chr <- modifyList(given, list(x = "a", y = "b"))
  calls <- list(
    paste_collapse = given_chr, paste_collapse_list = given,
    interleave_strings = given_chr, interleave_string_list = given,
    correct_interleave = given_chr, correct_interleave_list = given,
    nth_elem_num = modifyList(given, list(x = list(1))), nth_elem_chr = given,
    remove_empty_strings = given
  )
  expect_setequal(names(calls), getNamespaceExports("tarnbeck"))
  for (fn in names(calls)) {
    args <- names(formals(getExportedValue("tarnbeck", fn)))
    for (left_out in args) {
      call <- as.call(c(as.name(fn), calls[[fn]][setdiff(args, left_out)]))
      label <- paste(deparse(call), collapse = " ")
      # simpleError up to R 4.4, missingArgError from R 4.5 on.
      cnd <- expect_error(eval(call), class = "error", label = label)
      if (inherits(cnd, "condition")) {
        expect_identical(conditionMessage(cnd), sprintf('argument "%s" is missing, with no default', left_out),
                         label = label)
        expect_identical(conditionCall(cnd), call, label = label)
      }
    }
  }
})
