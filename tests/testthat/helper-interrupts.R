# Interrupting long calls from outside: lines of R code for a child R process
# (see in_child()) that define run_interrupted(f, after), which starts a
# shell that sends the process SIGINT `after` seconds on and then calls f().
# It returns whether f() returned before the interrupt was acted on, and how
# many seconds after the signal R acted on it. Whatever f() does, the
# interrupt lands inside the handler: once f() returns, the process waits
# for it.
interrupt_code <- c(
  "run_interrupted <- function(f, after) {",
  "  returned <- FALSE",
  "  cmd <- sprintf('sleep %.3f; kill -INT %d', after, Sys.getpid())",
  "  start <- as.numeric(Sys.time())",
  "  system2('sh', c('-c', shQuote(cmd)), wait = FALSE)",
  "  caught <- tryCatch({",
  "    f()",
  "    returned <- TRUE",
  "    repeat Sys.sleep(0.01)",
  "  }, interrupt = function(i) as.numeric(Sys.time()))",
  "  c(returned = returned, latency = caught - start - after)",
  "}",
  "cells <- function() {",
  "  gc()",
  "  sum(gc()[, 'used'])",
  "}"
)

# Lines that define storm(f, seconds): f() called over and over while
# another process sends SIGINT every millisecond or two. Returns how often
# each outcome came: an error's classes, "interrupt" for an interrupt that
# ended a call, "outside" for one still pending when the signals stopped.
storm_code <- c(
  "storm <- function(f, seconds) {",
  "  seen <- numeric()",
  "  note <- function(what) seen[[what]] <<- if (is.na(seen[what])) 1 else seen[[what]] + 1",
  "  done <- tempfile()",
  "  n <- round(seconds * 600)",
  "  cmd <- sprintf('sleep 0.2; for i in $(seq %d); do kill -INT %d || exit; sleep 0.001; done; touch %s', n, Sys.getpid(), done)",
  # Interrupts are acted on only while f() runs, inside its handlers: one
  # that came in this bookkeeping would reach top level and end the script.
  "  suspendInterrupts({",
  "    system2('sh', c('-c', shQuote(cmd)), wait = FALSE)",
  "    while (!file.exists(done)) {",
  "      note(tryCatch(allowInterrupts(f()), error = function(e) paste(class(e), collapse = '/'),",
  "                    interrupt = function(i) 'interrupt'))",
  "    }",
  # One still pending when the signals stop.
  "    tryCatch(allowInterrupts(Sys.sleep(0.05)), interrupt = function(i) note('outside'))",
  "  })",
  "  seen",
  "}"
)
