# Long work is interrupted at once, wherever it is, and leaves nothing behind.
# Each case runs some seconds without an interrupt and makes no check of its
# own through R code, so only the library's checks on that path can stop it
# in time; the signal comes from another process, at jittered moments.

test_that("every long-work path stops soon after a signal and leaves memory flat", {
  skip_on_cran()
  skip_on_os("windows")
  skip_if(identical(Sys.getenv("TARNBECK_VALGRIND"), "true"), "too slow under valgrind")
  got <- in_child(c(
    interrupt_code,
    "long <- strrep('a', 2^21 + 1)",
    "wide <- strrep('\\xe9', 2^21 + 1)",
    "Encoding(wide) <- 'latin1'",
    # Slices of ASCII come out of translation no longer than they went in,
    # so only the checks of the translating loop count them.
    "plain_wide <- paste0(strrep('abcdefg', 6e5), '\\xe9')",
    "Encoding(plain_wide) <- 'latin1'",
    # Marked UTF-8 in a UTF-8 session: copied and made a native string.
    "one <- strrep('\\u00e9', 5000)",
    "one_long <- strrep('\\u00e9', 5e5)",
    "huge <- strrep('a', 2^24)",
    "target <- paste0(huge, 'b')",
    "strings <- rep('a', 1e6)",
    "halves <- seq_len(2e6) + 0.5",
    # Spells neither order of 1:2e6 with itself: both are compared in full.
    "digits <- paste0(paste(rep(1:2e6, each = 2), collapse = ''), 'x')",
    # Pieces of their own, too many for the caches to hold, each compared
    # in full in both orders: 64 MB to a target.
    "near <- paste0(strrep('a', 2^20 - 2), letters[1:16])",
    "near_target <- paste0(paste(rep(near, each = 2), collapse = ''), 'b')",
    # An element converted afresh at every position, whose join is long.
    "registerS3method('as.character', 'tarnbeck_wide', function(x, ...) c(wide, rep('a', 1e6)))",
    "converted <- structure(1, class = 'tarnbeck_wide')",
    # Each runs for a second or more. All but the first case of one-string
    # elements have fewer elements than the check between elements waits
    # for, so only the checks within an element's work stop them in time.
    "cases <- list(",
    "  'copying slices of a long piece' = function() paste_collapse_list(rep(list(c(long, 'b')), 1200), ''),",
    "  'translating slices of a long latin1 piece' = function() paste_collapse_list(rep(list(c(wide, 'b')), 150), ''),",
    "  'translating slices of mostly ASCII latin1 text' = function() paste_collapse_list(rep(list(c(plain_wide, 'b')), 300), ''),",
    "  'comparing slices of long pieces' = function() correct_interleave_list(rep(target, 6000), rep(list(huge), 6000), rep(list('b'), 6000)),",
    # More elements than one check covers, each short.
    "  'joining one-string elements' = function() paste_collapse_list(rep(list(one), 1e5), '-'),",
    # Fewer, each of nearly 1 MiB.
    "  'joining long one-string elements' = function() paste_collapse_list(rep(list(one_long), 1000), '-'),",
    "  'joining converted elements' = function() paste_collapse_list(rep(list(converted), 200), '-'),",
    "  'nth_elem_num() over elements it coerces' = function() nth_elem_num(rep(list(complex(1000)), 1.5e6), 1),",
    "  'remove_empty_strings() over long elements' = function() remove_empty_strings(rep(list(strings), 1000)),",
    # Vectors that a call converts, read one string at a time (R makes each
    # string of such a conversion when it is first asked for, some 200 ns
    # each): the element loops alone run for seconds, and what the
    # conversion made must be let go when the call is cut short.
    "  'interleave_strings() over vectors it converts' = function() interleave_strings(1:1e7, 1:1e7 + 0L),",
    "  'paste_collapse() over pieces it converts' = function() paste_collapse(halves, ''),",
    # A guess from the first pieces says the join is long: the rest of its
    # pieces are counted first, the first time each is read.
    "  'paste_collapse() counting a long join' = function() paste_collapse(1:1e7, ''),",
    "  'correct_interleave() comparing pieces it converts' = function() correct_interleave(digits, 1:2e6, 1:2e6 + 0L),",
    # Pieces just short of a slice, each compared at once, many to a target.
    "  'comparing many pieces just short of a slice' = function() correct_interleave_list(rep(near_target, 3000), rep(list(near), 3000), rep(list(near), 3000))",
    ")",
    "if (!l10n_info()[['UTF-8']]) cases <- cases[!grepl('one-string', names(cases))]",
    # Rows whose loop without its checks would hold a signal for a second or
    # so: a tighter bound than the others' 1.5 s, which leaves room for R's
    # collections of garbage.
    "tight <- c('interleave_strings() over vectors it converts', 'paste_collapse() over pieces it converts',",
    "           'paste_collapse() counting a long join', 'correct_interleave() comparing pieces it converts',",
    "           'comparing many pieces just short of a slice')",
    # Elements read one by one through R's ALTREP methods, some 80 ns each,
    # or joined at some 30 ns each: seconds take lists of hundreds of MB.
    sprintf("large <- %s", identical(Sys.getenv("TARNBECK_TEST_LARGE"), "true")),
    # Made beforehand: R's own checks would stop the making of them.
    "if (large) {",
    "  sequences <- rep(list(1:2), 3e7)",
    "  symbols <- rep(list(quote(a)), 2e7)",
    "  letters_list <- rep(list('a'), 1e8)",
    "}",
    "if (large) cases <- c(cases, list(",
    "  'nth_elem_num() over compact sequences' = function() nth_elem_num(sequences, 1),",
    "  'nth_elem_chr() over symbols' = function() nth_elem_chr(symbols, 1),",
    # Elements too short for the joining's own checks: only the walk's
    # count of elements stops it.
    "  'joining one-letter elements' = function() paste_collapse_list(letters_list, '-'),",
    "  'nth_elem_chr() over character vectors' = function() nth_elem_chr(letters_list, 1),",
    "  'remove_empty_strings() over one-letter elements' = function() remove_empty_strings(letters_list)",
    "))",
    "set.seed(25)",
    "out <- lapply(cases, function(f) {",
    "  run_interrupted(f, 0.2)",
    "  before <- cells()",
    "  runs <- vapply(1:2, function(i) run_interrupted(f, runif(1, 0.1, 0.25)), numeric(2))",
    "  list(returned = runs['returned', ], latency = runs['latency', ], grown = cells() - before)",
    "})",
    "for (label in names(out)) out[[label]]$bound <- if (label %in% tight) 0.5 else 1.5",
    "give(out)"
  ))
  expect_true(is.list(got), info = if (is.character(got)) got)
  for (label in names(got)) {
    case <- got[[label]]
    expect_identical(as.logical(case$returned), c(FALSE, FALSE), label = label)
    # The work goes on for seconds without its checks.
    expect_true(all(case$latency < case$bound), label = paste(label, "in", toString(round(case$latency, 2))))
    # The result of one call, or an element converted in it, is 10^6 cells
    # or more.
    expect_lt(case$grown, 1e5, label = label)
  }
})

test_that("long loops over plain vectors stop soon after a signal and leave memory flat", {
  skip_if_not(identical(Sys.getenv("TARNBECK_TEST_LARGE"), "true"), "set TARNBECK_TEST_LARGE=true (needs 4 GiB)")
  skip_on_os("windows")
  # Time, not memory errors, is what this measures.
  skip_if(grepl("asan", Sys.getenv("LD_PRELOAD")), "timed without a sanitizer")
  # Vectors read through their data, some nanoseconds a string: a second
  # takes hundreds of millions of strings. Each row's input is made just
  # before it and dropped after it, so that no row's collections of garbage
  # mark another's input.
  rows <- list(
    "remove_empty_strings() noting the strings kept" =
      c("a <- rep('a', 1e8)", "a[[1]] <- ''", "f <- function() remove_empty_strings(list(a))"),
    # Lists of unequal lengths: an NA answer made for every position.
    "NA answers of correct_interleave_list()" =
      c("a <- rep('a', 5e7)", "f <- function() correct_interleave_list(a, list(), list())"),
    "NA answers of interleave_string_list()" =
      c("a <- rep(list('a'), 5e7)", "f <- function() interleave_string_list(a, list())")
  )
  got <- in_child(c(
    interrupt_code,
    "set.seed(26)",
    sprintf("rows <- %s", paste(deparse(rows), collapse = "\n")),
    "out <- lapply(rows, function(setup) {",
    "  env <- new.env()",
    "  eval(parse(text = setup), env)",
    "  f <- env$f",
    # A collection before each run, so that none of a run's garbage is
    # collected within the next.
    "  invisible(gc())",
    "  run_interrupted(f, 0.2)",
    "  before <- cells()",
    "  runs <- vapply(1:2, function(i) { invisible(gc()); run_interrupted(f, runif(1, 0.1, 0.25)) }, numeric(2))",
    "  out <- list(returned = runs['returned', ], latency = runs['latency', ], grown = cells() - before)",
    "  rm(list = ls(env), envir = env)",
    "  out",
    "})",
    "give(out)"
  ))
  expect_true(is.list(got), info = if (is.character(got)) got)
  for (label in names(got)) {
    case <- got[[label]]
    expect_identical(as.logical(case$returned), c(FALSE, FALSE), label = label)
    expect_true(all(case$latency < 1.5), label = paste(label, "in", toString(round(case$latency, 2))))
    expect_lt(case$grown, 1e5, label = label)
  }
})

test_that("an interrupt that lands while a failing call builds its error reaches the caller", {
  skip_on_cran()
  skip_on_os("windows")
  skip_if(identical(Sys.getenv("TARNBECK_VALGRIND"), "true"), "too slow under valgrind")
  # Signals sent from another process land anywhere in the calls, the
  # building of their errors included; an interrupt acted on there must
  # reach the caller as an interrupt, never become the bare error.
  got <- in_child(c(
    storm_code,
    "registerS3method('as.character', 'tarnbeck_boom', function(x, ...) stop('boom'))",
    "boom <- structure(1, class = 'tarnbeck_boom')",
    "give(list(",
    "  'a refused argument' = storm(function() paste_collapse('a', c('x', 'y')), 1),",
    "  'a refused element' = storm(function() nth_elem_num(list(1, '2'), 1), 1),",
    "  'an error in a conversion' = storm(function() paste_collapse(boom, '-'), 1)",
    "))"
  ))
  expect_true(is.list(got), info = if (is.character(got)) got)
  classes <- c(paste(c("Rcpp::not_compatible", "C++Error", "error", "condition"), collapse = "/"),
               paste(c("Rcpp::eval_error", "C++Error", "error", "condition"), collapse = "/"))
  for (label in names(got)) {
    seen <- got[[label]]
    expect_setequal(setdiff(names(seen), c("interrupt", "outside")), classes[[if (label == "an error in a conversion") 2 else 1]])
    expect_gt(seen[["interrupt"]], 100, label = label)
  }
})

# An interrupt that lands while a call runs R code for a conversion (an
# as.character() method) is R's own once the call is over: the same handlers,
# hooks, restarts and end of the script as when the method's interrupt
# reaches R with nothing of the library's in between. Each scenario runs in
# two fresh R processes, one calling the library and one calling the method
# itself, and their outcomes (what they gave, or their last lines) are
# compared (but for the calls R names when it halts).
test_that("an interrupt in a conversion reaches R as R's own interrupt does", {
  skip_on_cran()
  skip_on_os("windows")
  setup <- c(
    "registerS3method('as.character', 'tarnbeck_stopper', function(x, ...) {",
    "  tools::pskill(Sys.getpid(), tools::SIGINT)",
    "  Sys.sleep(5)",
    "  'not interrupted'",
    "})",
    "stopper <- structure(1, class = 'tarnbeck_stopper')"
  )
  calls <- c(library = "paste_collapse(stopper, '-')", R = "as.character(stopper)")
  # Outcomes that are values, given together from one process ...
  values <- c(
    "an exiting handler" = "tryCatch(CALL, interrupt = function(i) class(i))",
    "a calling handler, then an exiting one" = paste(
      "local({ seen <- character();",
      "tryCatch(withCallingHandlers(CALL, interrupt = function(i) seen <<- c(seen, 'calling')),",
      "interrupt = function(i) c(seen, 'exiting')) })"
    ),
    "a browser restart" = "withRestarts(CALL, browser = function() 'at the browser')",
    "a tryRestart restart" = "withRestarts(CALL, tryRestart = function() 'at the try')",
    "an abort restart" = "withRestarts(CALL, abort = function() 'aborted')",
    "the interrupt hook" = paste(
      "local({ ran <- FALSE; old <- options(interrupt = function() ran <<- TRUE); on.exit(options(old));",
      "list(withRestarts(CALL, abort = function() 'aborted'), ran) })"
    )
  )
  batch <- sprintf("give(list(%s))", paste(sprintf("`%s` = %s", names(values), values), collapse = ",\n"))
  # ... and scripts that R halts, one process each, whose last lines are
  # compared.
  scripts <- list(
    "no handler: the script ends" = c("CALL", "give('went on')"),
    "a failing interrupt hook, with an error handler" = c(
      "options(interrupt = function() stop('the hook failed'))",
      "got <- tryCatch(CALL, error = function(e) paste('caught:', conditionMessage(e)))",
      "give(got)"
    ),
    "the error hook, without an interrupt hook" = c(
      "options(error = function() cat('error hook ran\\n'))",
      "CALL",
      "give('went on')"
    )
  )
  run <- function(code) {
    lapply(calls, function(call) {
      got <- in_child(c(setup, gsub("CALL", call, code, fixed = TRUE)))
      # R's traceback of an error at top level names the calls, which differ.
      if (is.character(got)) gsub("\nCalls: [^\n]*", "", got) else got
    })
  }
  outcomes <- run(batch)
  for (who in names(calls)) {
    expect_true(is.list(outcomes[[who]]), label = paste(who, "with handlers, not halted:", paste(outcomes[[who]], collapse = "\n")))
  }
  for (name in names(values)) {
    expect_identical(outcomes[["library"]][name], outcomes[["R"]][name], label = paste0(name, ": the library's outcome"))
  }
  for (name in names(scripts)) {
    outcomes <- run(scripts[[name]])
    expect_identical(outcomes[["library"]], outcomes[["R"]], label = paste0(name, ": the library's outcome"))
  }
})

test_that("loops without R code of their own act on every interrupt that comes while they run", {
  skip_on_cran()
  skip_on_os("windows")
  skip_if(identical(Sys.getenv("TARNBECK_VALGRIND"), "true"), "too slow under valgrind")
  # Counted, not timed: 10 signals sent while the call runs, each some
  # milliseconds after the last, to a handler that counts and resumes. A
  # loop that checks acts on each before the next comes; one that does not
  # holds them all as one, acted on after it.
  rows <- list(
    "NA answers of interleave_string_list()" =
      c("a <- rep(list('a'), 1e7)", "f <- function() length(interleave_string_list(a, list()))"),
    "NA answers of correct_interleave_list()" =
      c("a <- rep('a', 1e7)", "f <- function() length(correct_interleave_list(a, list(), list()))"),
    "remove_empty_strings() keeping names" =
      c("a <- rep('a', 1.5e7)", "a[[1]] <- ''", "names(a) <- rep('n', length(a))",
        "f <- function() length(remove_empty_strings(list(a))[[1]])")
  )
  got <- in_child(c(
    sprintf("rows <- %s", paste(deparse(rows), collapse = "\n")),
    "counted <- function(f, k = 10) {",
    "  f()",
    "  took <- system.time(f())[['elapsed']]",
    "  done <- tempfile()",
    # All sent within the first three quarters of the call.
    "  cmd <- sprintf('for i in $(seq %d); do sleep %.4f; kill -INT %d; done; touch %s', k, 0.75 * took / k, Sys.getpid(), done)",
    # Where each interrupt was acted on: before, in or after the call.
    "  seen <- c(before = 0, inside = 0, after = 0)",
    "  phase <- 'before'",
    "  withCallingHandlers({",
    "    system2('sh', c('-c', shQuote(cmd)), wait = FALSE)",
    "    phase <- 'inside'",
    "    value <- f()",
    "    phase <- 'after'",
    "    while (!file.exists(done)) Sys.sleep(0.01)",
    "    Sys.sleep(0.05)",
    "  }, interrupt = function(i) {",
    "    seen[[phase]] <<- seen[[phase]] + 1",
    "    invokeRestart('resume')",
    "  })",
    "  c(value = value, seen, took = took)",
    "}",
    "give(lapply(rows, function(setup) {",
    "  env <- new.env()",
    "  eval(parse(text = setup), env)",
    "  out <- counted(env$f)",
    "  rm(list = ls(env), envir = env)",
    "  invisible(gc())",
    "  out",
    "}))"
  ))
  expect_true(is.list(got), info = if (is.character(got)) got)
  for (label in names(got)) {
    case <- got[[label]]
    expect_gt(case[["value"]], 1e6)
    # Signals that come closer together than the loop's checks are one
    # interrupt to R, and one may come as the call ends, when the system is
    # slow (under the sanitizers, 8 of 10 were seen): a loop without checks
    # sees at most one or two.
    expect_gte(case[["inside"]], 6, label = sprintf("%s: interrupts seen in the call of %.2f s (%g after it)",
                                                    label, case[["took"]], case[["after"]]))
  }
})
