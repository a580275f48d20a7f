# How much memory one call takes at its peak, measured in a fresh R process
# (see in_child()) from /proc/self/status, so that the C++ heap counts as
# well as R's: `peak` is how far VmPeak (address space) rose above VmSize
# just before the call, `resident` how far VmHWM (resident memory, its high
# mark reset first) rose above VmRSS. Both in MiB. `setup` lines run first;
# when it leaves a peak of its own above what it holds, `peak` reads that
# peak instead of a smaller one, so it never reads low. `value` is the
# call's value, or the first class of its error. `calls` (R expressions as
# text) are measured in turn in the one process, each as a list of those
# three; a later call's `peak` never reads lower than an earlier one's.
memory_of <- function(setup, calls, env = character()) {
  got <- in_child(c(
    "status <- function(key) as.numeric(sub('^[^0-9]*([0-9]+).*$', '\\\\1', grep(paste0('^', key, ':'), readLines('/proc/self/status'), value = TRUE))) / 1024",
    "latin1 <- function(x) iconv(x, 'UTF-8', 'latin1')",
    setup,
    "measure <- function(f) {",
    "  invisible(gc())",
    "  cat('5', file = '/proc/self/clear_refs')",
    "  size <- status('VmSize'); rss <- status('VmRSS')",
    "  value <- tryCatch(f(), error = function(e) class(e)[[1]])",
    "  list(peak = status('VmPeak') - size, resident = status('VmHWM') - rss, value = value)",
    "}",
    sprintf("give(list(%s))", paste(sprintf("%s = measure(function() %s)", vapply(names(calls), deparse, ""), calls), collapse = ", "))
  ), env = env)
  if (!is.list(got)) stop(got)
  got
}

# Whether memory can be measured here: Linux's /proc, and no sanitizer,
# whose shadow memory the child processes would carry.
skip_unless_memory_measurable <- function() {
  testthat::skip_on_cran()
  testthat::skip_if_not(file.exists("/proc/self/status"), "reads /proc/self/status")
  testthat::skip_if(grepl("asan|valgrind", Sys.getenv("LD_PRELOAD")), "under a sanitizer")
}
