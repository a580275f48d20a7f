# What a failing call costs as R's stack grows: tarnbeck's refusal of an
# argument beside base R's stop(), each caught by tryCatch(), at the bottom
# of 10 to 3,000 nested R calls. The cost should grow with the depth as
# stop()'s does, not faster.
#
#   Rscript bench/failure-depth.R      (deep stacks may need `ulimit -s unlimited`)
suppressPackageStartupMessages({
  library(tarnbeck)
  library(bench)
})
options(expressions = 5e5)

at_depth <- function(k, f) if (k == 0) f() else at_depth(k - 1, f)
caught <- function(f) function() tryCatch(f(), error = function(e) NULL)

rows <- lapply(c(10, 100, 1000, 3000), function(depth) {
  m <- bench::mark(
    tarnbeck = at_depth(depth, caught(function() paste_collapse(NULL, "-"))),
    `stop()` = at_depth(depth, caught(function() stop("refused"))),
    check = FALSE, min_iterations = 20, time_unit = "ms"
  )
  data.frame(depth = depth, tarnbeck_ms = m$median[[1]], stop_ms = m$median[[2]])
})
out <- do.call(rbind, rows)
out$ratio <- out$tarnbeck_ms / out$stop_ms
print(format(out, digits = 3), row.names = FALSE)
