# Keeping a test's changes to itself: clean-up that runs however the test
# ends, and fresh R processes for tests that could halt R.

# Runs `expr` when the frame `envir` (by default the caller's: a test) ends.
defer <- function(expr, envir = parent.frame()) {
  thunk <- as.call(list(function() expr))
  do.call(base::on.exit, list(thunk, TRUE, FALSE), envir = envir)
}

# Binds `name` to `value` in the global environment until the calling test
# ends, then puts back what was there (or nothing).
local_global <- function(name, value, envir = parent.frame()) {
  g <- globalenv()
  had <- exists(name, envir = g, inherits = FALSE)
  old <- if (had) get(name, envir = g, inherits = FALSE)
  assign(name, value, envir = g)
  defer({
    rm(list = name, envir = g)
    if (had) assign(name, old, envir = g)
  }, envir)
}

# Puts the global random-number state back as it is now when the calling
# test ends, whatever the test does to .Random.seed (set.seed(), rm(), an
# active binding).
local_seed_state <- function(envir = parent.frame()) {
  g <- globalenv()
  had <- exists(".Random.seed", envir = g, inherits = FALSE)
  old <- if (had) get(".Random.seed", envir = g, inherits = FALSE)
  defer({
    if (exists(".Random.seed", envir = g, inherits = FALSE)) rm(".Random.seed", envir = g)
    if (had) assign(".Random.seed", old, envir = g)
  }, envir)
}

# set.seed(seed) until the calling test ends.
local_seed <- function(seed, envir = parent.frame()) {
  local_seed_state(envir)
  set.seed(seed)
}

# Makes .Random.seed an active binding running `fun` until the calling test
# ends. Entering and leaving Rcpp's random-number scope read and assign it.
local_seed_binding <- function(fun, envir = parent.frame()) {
  local_seed_state(envir)
  if (exists(".Random.seed", envir = globalenv(), inherits = FALSE)) {
    rm(".Random.seed", envir = globalenv())
  }
  makeActiveBinding(".Random.seed", fun, globalenv())
}

# Runs the lines of R code `code` in a fresh R process that has this
# library path and the environment variables `env` (such as "LC_ALL=C"),
# with tarnbeck attached (unless `attach` is FALSE). The code hands its
# outcome back with give(x);
# in_child() returns that, or, when the process ended without giving
# anything (R halted), its last lines of output. `stack_kb`, when given,
# is the C stack the process asks for (through the shell's ulimit).
in_child <- function(code, env = character(), attach = TRUE, stack_kb = NULL) {
  script <- tempfile("tarnbeck-child-", fileext = ".R")
  result <- tempfile("tarnbeck-child-", fileext = ".rds")
  on.exit(unlink(c(script, result)))
  writeLines(c(
    sprintf("give <- function(x) saveRDS(x, %s)", deparse(result)),
    if (attach) "suppressPackageStartupMessages(library(tarnbeck))",
    code
  ), script)
  lib_path <- paste0("R_LIBS=", shQuote(paste(.libPaths(), collapse = .Platform$path.sep)))
  command <- file.path(R.home("bin"), "Rscript")
  args <- c("--vanilla", shQuote(script))
  if (!is.null(stack_kb)) {
    args <- c("-c", shQuote(sprintf("ulimit -s %d; exec %s %s", stack_kb, shQuote(command), paste(args, collapse = " "))))
    command <- "sh"
  }
  output <- suppressWarnings(system2(command, args, stdout = TRUE, stderr = TRUE, env = c(lib_path, env)))
  if (!file.exists(result)) {
    return(paste(c("the child R gave nothing:", utils::tail(output, 10)), collapse = "\n"))
  }
  readRDS(result)
}
