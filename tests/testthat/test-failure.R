# How failures reach R: as the routine's own error or interrupt, never as a
# value, whatever the global environment holds and whatever R code runs
# while a failure waits to be handed on.

interrupt_condition <- function() structure(class = c("interrupt", "condition"), list())

test_that("a jump waiting while the random-number scope is left is not overwritten", {
  noisy <- with_as_character(function(x, ...) {
    warning("careful")
    "n"
  })
  # Leaving the scope assigns .Random.seed; this binding calls routines
  # then, a failing one and a succeeding one.
  local_seed_state()
  set.seed(1)
  seed <- .Random.seed
  busy <- FALSE
  # A routine called by an earlier conversion of the same call (with the
  # binding quiet) has come and gone by the time the jump is taken.
  nested <- with_as_character(function(x, ...) {
    busy <<- TRUE
    on.exit(busy <<- FALSE)
    paste_collapse(c("in", "ner"), "+")
  })
  local_seed_binding(function(v) {
    if (!missing(v)) {
      seed <<- v
      if (!busy) {
        busy <<- TRUE
        on.exit(busy <<- FALSE)
        try(paste_collapse(NULL, "-"), silent = TRUE)
        paste_collapse(c("a", "b"), "-")
      }
    }
    seed
  })
  calls <- list(
    quote(paste_collapse(noisy, "-")),
    quote(nth_elem_chr(list(noisy), 1)),
    quote(paste_collapse_list(list(nested, noisy), "-")),
    quote(interleave_string_list(list(nested, noisy), list("a", "b"))),
    quote(nth_elem_chr(list(nested, noisy), 1))
  )
  for (call in calls) {
    for (i in 1:2) {
      got <- tryCatch(eval(call), warning = function(w) "caught", error = conditionMessage)
      expect_identical(got, "caught", label = deparse(call))
    }
  }
  expect_identical(paste_collapse(c("x", "y"), "+"), "x+y")
})

test_that("an error survives a garbage collection between its making and its raising", {
  skip_on_cran()
  skip_if(identical(Sys.getenv("TARNBECK_VALGRIND"), "true"), "too slow under valgrind")
  # Leaving the random-number scope comes between the two; a binding on
  # .Random.seed collects garbage then, and gctorture() at every allocation.
  # In a child R, since R may crash on an error object collected too soon.
  got <- in_child(c(
    'registerS3method("as.character", "tarnbeck_boom", function(x, ...) stop("boom"))',
    'boom <- structure(1, class = "tarnbeck_boom")',
    'describe <- function(expr) tryCatch(expr, error = function(e) {',
    '  list(class(e), conditionMessage(e), deparse(conditionCall(e)))',
    '})',
    'calls <- function() list(',
    '  describe(paste_collapse("a", c("x", "y"))),',
    '  describe(nth_elem_num(list(1, "2"), 1)),',
    '  describe(paste_collapse_list(list("a", boom), "-"))',
    ')',
    'set.seed(1)',
    'seed <- .Random.seed',
    'rm(".Random.seed", envir = globalenv())',
    'makeActiveBinding(".Random.seed", function(v) {',
    '  if (!missing(v)) {',
    '    seed <<- v',
    '    gc()',
    '  }',
    '  seed',
    '}, globalenv())',
    'collected <- lapply(1:5, function(i) calls())',
    'rm(".Random.seed", envir = globalenv())',
    'gctorture(TRUE)',
    'tortured <- calls()',
    'gctorture(FALSE)',
    'give(c(collected, list(tortured)))'
  ))
  expected <- list(
    list(c("Rcpp::not_compatible", "C++Error", "error", "condition"), "expecting a single value",
         'paste_collapse("a", c("x", "y"))'),
    list(c("Rcpp::not_compatible", "C++Error", "error", "condition"), "not compatible with requested type",
         'nth_elem_num(list(1, "2"), 1)'),
    list(c("Rcpp::eval_error", "C++Error", "error", "condition"), "boom",
         'paste_collapse_list(list("a", boom), "-")')
  )
  expect_identical(got, rep(list(expected), 6))
})

test_that("an error's fresh message survives a collection while the error is built", {
  skip_on_cran()
  skip_if(identical(Sys.getenv("TARNBECK_VALGRIND"), "true"), "too slow under valgrind")
  # Messages made afresh and short, so that no string of R's cache holds
  # them and R may put one where a collected vector of one string was;
  # gctorture() from the failing method on, so that the building of the
  # error collects at every allocation. In a fresh R the collections fall
  # the same way every time, so a few calls show a missing protection.
  got <- in_child(c(
    "registerS3method('as.character', 'tarnbeck_fresh', function(x, ...) {",
    "  gctorture(TRUE)",
    "  stop(sprintf('e%05d', attr(x, 'i')))",
    "})",
    "give(vapply(1:4, function(i) {",
    "  e <- tryCatch(paste_collapse(structure(1, class = 'tarnbeck_fresh', i = i), '-'), error = identity)",
    "  gctorture(FALSE)",
    "  junk <- lapply(1:2000, function(i) as.character(i))",
    "  tryCatch(conditionMessage(e), error = function(e) 'no message')",
    "}, character(1)))"
  ))
  expect_identical(got, sprintf("e%05d", 1:4))
})

test_that("base R's functions are used whatever the global environment holds", {
  masks <- list(
    stop = function(...) invisible(NULL),
    tryCatch = function(expr, ...) "masked",
    evalq = function(expr, envir) "masked",
    quote = function(expr) expr,
    conditionMessage = function(c) "masked",
    simpleError = function(message, call = NULL) "masked",
    sys.calls = function() base::stop("masked sys.calls"),
    as.character = function(x, ...) "masked",
    as.list = function(x, ...) list("masked"),
    identity = function(x) "masked",
    list = function(...) "masked"
  )
  boom <- with_as_character(function(x, ...) stop("boom"))
  # What the routines give with one global mask in place; the mask goes
  # when this returns, however it returns.
  masked <- function(name) {
    local_global(name, masks[[name]])
    cnd <- base::tryCatch(paste_collapse("a", c("x", "y")), error = base::identity)
    eval_cnd <- base::tryCatch(paste_collapse(boom, "-"), error = base::identity)
    base::list(
      cnd = class(cnd), msg = base::conditionMessage(cnd), call = deparse(conditionCall(cnd)),
      eval = base::conditionMessage(eval_cnd),
      chr = paste_collapse(1:2, "-"),
      lst = paste_collapse_list(base::quote(cat("x")), "-"),
      env = paste_collapse_list(list2env(base::list(a = "p")), "-")
    )
  }
  for (name in names(masks)) {
    got <- masked(name)
    expect_identical(got, list(
      cnd = c("Rcpp::not_compatible", "C++Error", "error", "condition"),
      msg = "expecting a single value", call = 'paste_collapse("a", c("x", "y"))',
      eval = "boom", chr = "1-2", lst = c("cat", "x"), env = "p"
    ), label = paste("with a global", name))
  }
})

# Lines for a child R that call the routines through conversions and their
# error paths, each through a base function the library keeps, and give
# what came out. Only base:: names are used, so that a global stand-in for
# one of them is never called by this code itself.
base_user_code <- c(
  "registerS3method('as.character', 'tarnbeck_boom', function(x, ...) base::stop('boom'), envir = baseenv())",
  "boom <- structure(1, class = 'tarnbeck_boom')",
  "describe <- function(expr) base::tryCatch(expr, error = function(e) {",
  "  base::list(class(e), base::conditionMessage(e), deparse(conditionCall(e)))",
  "})",
  "outcome <- function() base::list(",
  "  describe(remove_empty_strings(structure(1, class = 'tarnbeck_odd'))),",
  "  describe(paste_collapse(structure(1, class = 'tarnbeck_odd'), '-')),",
  "  describe(paste_collapse(factor(c('x', '', 'y')), '-')),",
  "  describe(paste_collapse_list(base::quote(cat('x')), '-')),",
  "  describe(remove_empty_strings(data.frame(a = c('p', ''), b = 1:2))),",
  "  describe(nth_elem_num(base::list(1, '2'), 1)),",
  "  describe(paste_collapse('a', c('x', 'y'))),",
  "  describe(paste_collapse_list(base::list('a', boom), '-')),",
  "  describe(interleave_string_list(base::list(1:2), base::list('a')))",
  ")"
)
base_names <- c("as.character", "as.list", "conditionMessage", "evalq", "identity", "is.data.frame",
                "list", "quote", "stop", "sys.call", "tryCatch")

test_that("the base functions the library keeps outlive their bindings", {
  skip_on_cran()
  # Each closure rebound in base to a copy that works the same, so that
  # only the library's own hold keeps the original; a collection and new
  # allocations then reuse its memory if that hold is missing. In a child
  # R, since calling a collected function can crash R.
  got <- in_child(c(
    base_user_code,
    "before <- outcome()",
    sprintf("for (name in c(%s)) {", paste(deparse(base_names), collapse = "")),
    "  f <- get(name, envir = baseenv())",
    "  if (typeof(f) != 'closure') next",
    "  copy <- eval(call('function', formals(f), body(f)), environment(f))",
    "  unlockBinding(name, baseenv())",
    "  assign(name, copy, envir = baseenv())",
    "  lockBinding(name, baseenv())",
    "}",
    "rm(f, copy)",
    "invisible(gc(full = TRUE))",
    "for (i in 1:200) junk <- lapply(1:1000, function(i) c(i, i))",
    "invisible(gc(full = TRUE))",
    "give(base::list(before = before, after = outcome()))"
  ))
  expect_true(is.list(got), info = if (is.character(got)) got)
  expect_identical(got$after, got$before)
})

test_that("the base functions are base's even when the global environment had stand-ins at load", {
  skip_on_cran()
  stand_ins <- vapply(base_names, function(name) {
    sprintf("assign(%s, function(...) base::stop(%s), envir = globalenv())",
            deparse(name), deparse(paste("the global", name, "was called")))
  }, character(1), USE.NAMES = FALSE)
  code <- c(base_user_code, "give(outcome())")
  # The outcome with nothing in the global environment, then with a stand-in
  # for every base function the library calls bound before it loads.
  plain <- in_child(code)
  masked <- in_child(c(stand_ins, "suppressPackageStartupMessages(base::library(tarnbeck))", code), attach = FALSE)
  expect_true(is.list(plain), info = if (is.character(plain)) plain)
  expect_identical(masked, plain)
})

test_that("values that look like conditions are values", {
  registerS3method("as.list", "tarnbeck_interrupt_list",
                   function(x, ...) structure(list("a"), class = "interrupt"))
  registerS3method("as.list", "tarnbeck_error_list", function(x, ...) simpleError("x"))
  error_string <- with_as_character(function(x, ...) structure("a", class = "error"))
  interrupt_string <- with_as_character(function(x, ...) structure("b", class = c("interrupt", "condition")))
  error_object <- with_as_character(function(x, ...) simpleError("x"))

  expect_identical(paste_collapse_list(structure(1, class = "tarnbeck_interrupt_list"), "-"), "a")
  expect_identical(paste_collapse(error_string, "-"), "a")
  expect_identical(paste_collapse(interrupt_string, "-"), "b")
  expect_not_compatible(paste_collapse(error_object, "-"), "not compatible with STRSXP")
  # simpleError("x") is a list: its NULL call is the element that fails.
  expect_not_compatible(paste_collapse_list(structure(1, class = "tarnbeck_error_list"), "-"),
                        "not compatible with STRSXP")
})

test_that("an interrupt that is resumed or suspended still ends the call without a value", {
  stopper <- with_as_character(function(x, ...) {
    signalCondition(interrupt_condition())
    "not reached"
  })
  resumed <- tryCatch(
    withCallingHandlers(paste_collapse(stopper, "-"), interrupt = function(i) invokeRestart("resume")),
    error = conditionMessage
  )
  expect_identical(resumed, "the call was interrupted")
  # A suspended interrupt waits until interrupts are allowed again, here or
  # a little later.
  suspended <- tryCatch({
    r <- tryCatch(suspendInterrupts(paste_collapse(stopper, "-")), error = conditionMessage)
    Sys.sleep(0.01)
    r
  }, interrupt = function(i) "interrupted later")
  expect_true(suspended %in% c("the call was interrupted", "interrupted later"))
  expect_identical(paste_collapse("a", "-"), "a")
})

test_that("a long call ends soon after a user interrupt, and the next call is normal", {
  skip_on_cran()
  skip_on_os("windows")
  skip_if(identical(Sys.getenv("TARNBECK_VALGRIND"), "true"), "too slow under valgrind")
  # Some ten seconds of joining without an interrupt; one shared vector, so
  # little memory.
  x <- rep(list(rep("abcd", 1e4)), 6e4)
  copy <- x[[1]]
  # In parentheses, or system() would wait for the sleep.
  system(sprintf("(sleep 0.5; kill -INT %d)", Sys.getpid()), wait = FALSE)
  start <- Sys.time()
  got <- tryCatch(paste_collapse_list(x, "-"), interrupt = function(i) "interrupted")
  elapsed <- as.numeric(difftime(Sys.time(), start, units = "secs"))
  expect_identical(got, "interrupted")
  expect_gt(elapsed, 0.4)
  expect_lt(elapsed, 1.5)
  expect_identical(x[[1]], copy)
  expect_identical(paste_collapse_list(x[1:2], "-"), rep(paste(copy, collapse = "-"), 2))
})

test_that("leaving the random-number scope happens after a failure too", {
  local_seed_state()
  for (call in list(quote(paste_collapse(NULL, "-")), quote(nth_elem_num(list("a"), 1)))) {
    if (exists(".Random.seed", envir = globalenv())) rm(".Random.seed", envir = globalenv())
    try(eval(call), silent = TRUE)
    expect_true(exists(".Random.seed", envir = globalenv()), label = deparse(call))
  }
  rm(".Random.seed", envir = globalenv())
  paste_collapse("a", "-")
  expect_true(exists(".Random.seed", envir = globalenv()))
})

test_that("every path that can warn unwinds cleanly when a handler ends the call", {
  noisy_chr <- with_as_character(function(x, ...) {
    warning("careful")
    "n"
  })
  registerS3method("as.list", "tarnbeck_noisy_list", function(x, ...) {
    warning("careful")
    list("n")
  })
  noisy_list <- structure(1, class = "tarnbeck_noisy_list")
  nested <- with_as_character(function(x, ...) paste_collapse(noisy_chr, "+"))
  calls <- list(
    quote(nth_elem_num(list(1), 3e9)),
    quote(nth_elem_chr(list("a"), 1 + 1i)),
    quote(nth_elem_num(list(1 + 1i), 1)),
    quote(paste_collapse(noisy_chr, "-")),
    quote(paste_collapse_list(list("a", noisy_chr), "-")),
    quote(paste_collapse_list(noisy_list, "-")),
    quote(remove_empty_strings(noisy_list)),
    quote(paste_collapse(nested, "-"))
  )
  for (call in calls) {
    for (i in 1:2) {
      expect_identical(tryCatch(eval(call), warning = function(w) "caught"), "caught", label = deparse(call))
    }
  }

  # Entering and leaving the scope read and assign .Random.seed.
  local_seed_state()
  set.seed(1)
  seed <- .Random.seed
  local_seed_binding(function(v) {
    if (!missing(v)) seed <<- v
    warning("seed")
    seed
  })
  for (i in 1:2) {
    expect_identical(tryCatch(paste_collapse("a", "-"), warning = function(w) "caught"), "caught")
    expect_identical(tryCatch(paste_collapse(NULL, "-"), warning = function(w) "caught"), "caught")
  }
  expect_identical(suppressWarnings(paste_collapse(c("a", "b"), "-")), "a-b")
})

test_that("an interrupt that lands while a failing call builds its error is never lost", {
  skip_on_cran()
  skip_on_os("windows")
  # The method interrupts the process, then returns what the conversion
  # refuses: the interrupt is pending while the call's error is being built.
  signaller <- with_as_character(function(x, ...) {
    tools::pskill(Sys.getpid(), tools::SIGINT)
    list("not a string")
  })
  outcomes <- character()
  for (i in 1:300) {
    outcomes[i] <- tryCatch({
      got <- tryCatch(paste_collapse(signaller, "-"), error = function(e) class(e)[[1]])
      # R acts on a pending interrupt here at the latest.
      Sys.sleep(0.001)
      paste("no interrupt after", got)
    }, interrupt = function(i) "interrupt")
  }
  expect_identical(unique(outcomes), "interrupt")
})

test_that("an error raised by an as.character() method keeps its message's encoding", {
  msg <- "\u00e9chec"
  failing <- with_as_character(function(x, ...) stop(simpleError(msg)))
  cnd <- expect_cpp_error(paste_collapse(failing, "-"), "Rcpp::eval_error", msg)
  expect_identical(Encoding(conditionMessage(cnd)), "UTF-8")
  latin <- latin1("\u00e9chec")
  failing <- with_as_character(function(x, ...) stop(simpleError(latin)))
  cnd <- expect_error(paste_collapse(failing, "-"), class = "Rcpp::eval_error")
  expect_identical(Encoding(conditionMessage(cnd)), "latin1")
  expect_identical(conditionMessage(cnd), latin)
})

test_that("the error's call is found at any depth", {
  deep <- function(k) if (k == 0) paste_collapse("a", 1) else deep(k - 1)
  cnd <- tryCatch(deep(500), error = identity)
  expect_identical(deparse(conditionCall(cnd)), "paste_collapse(\"a\", 1)")
  cnd <- tryCatch(.Call(tarnbeck:::tarnbeck_PasteCollapse, "a", 1), error = identity)
  expect_s3_class(cnd, "Rcpp::not_compatible")
})

test_that("a condition that is both an interrupt and an error is an error", {
  both <- with_as_character(function(x, ...) {
    stop(structure(class = c("interrupt", "error", "condition"), list(message = "both", call = NULL)))
  })
  for (call in list(quote(paste_collapse(both, "-")), quote(paste_collapse_list(list(both), "-")))) {
    got <- tryCatch(eval(call), interrupt = function(i) "interrupt",
                    error = function(e) list(class(e), conditionMessage(e)))
    expect_identical(got, list(c("Rcpp::eval_error", "C++Error", "error", "condition"), "both"), label = deparse(call))
  }
})

test_that("an interrupt that no handler takes ends the call as R's own interrupt does", {
  stopper <- with_as_character(function(x, ...) {
    signalCondition(interrupt_condition())
    "not reached"
  })
  # Without a handler R goes back to the top level through the "abort"
  # restart; here one of ours, and no error on the way.
  for (call in list(quote(paste_collapse(stopper, "-")), quote(nth_elem_chr(list("a", stopper), 1)))) {
    got <- withRestarts(tryCatch(eval(call), error = function(e) conditionMessage(e)), abort = function() "aborted")
    expect_identical(got, "aborted", label = deparse(call))
  }
})

test_that("a failing call reports its own error, not one raised while leaving the random-number scope", {
  local_seed_state()
  set.seed(1)
  seed <- .Random.seed
  local_seed_binding(function(v) {
    if (!missing(v)) stop("written")
    seed
  })
  # Plain handlers: testthat's own may draw random numbers.
  got <- list(
    tryCatch(paste_collapse(NULL, "-"), error = function(e) class(e)[[1]]),
    tryCatch(nth_elem_num(list("a"), 1), error = conditionMessage),
    # A call that succeeds reports the error of leaving the scope.
    tryCatch(paste_collapse("a", "-"), error = conditionMessage)
  )
  rm(".Random.seed", envir = globalenv())
  expect_identical(got, list("Rcpp::not_compatible", "not compatible with requested type", "written"))
})

test_that("an as.character() method's error message reaches the caller whole, with its mark", {
  # Long messages, and UTF-8 characters across every length a buffer might
  # cut at; what base R's own handler gives is the reference.
  across <- function(at, size) {
    # A two-byte character on bytes `at` and `at + 1`, for each `at`.
    out <- strrep("a", size)
    for (k in rev(at)) out <- paste0(substr(out, 1, k - 1), "\u00e9", substr(out, k + 2, nchar(out)))
    out
  }
  messages <- list(
    "8,199 bytes of ASCII" = strrep("m", 8199),
    "20,000 bytes of ASCII" = strrep("m", 20000),
    "UTF-8 across bytes 255 and 8191" = across(c(255, 1023, 8191), 8199),
    "UTF-8 across byte 8192" = across(8192, 20000),
    "latin1" = latin1(strrep("\u00e9", 9000)),
    "short" = "short"
  )
  for (name in names(messages)) {
    message <- messages[[name]]
    failing <- with_as_character(function(x, ...) stop(errorCondition(message)))
    want <- tryCatch(as.character(failing), error = conditionMessage)
    for (call in list(quote(paste_collapse(failing, "-")), quote(nth_elem_chr(list("a", failing), 1)))) {
      got <- tryCatch(eval(call), error = conditionMessage)
      label <- paste0(name, ", ", deparse(call))
      expect_identical(got, want, label = label)
      expect_identical(Encoding(got), Encoding(want), label = label)
      expect_identical(charToRaw(got), charToRaw(want), label = label)
    }
  }
})
