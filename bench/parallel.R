# README's parallel example timed: the list split into two chunks, cleaned
# on a two-worker socket cluster and combined, beside one call on the whole
# list in this process. Three rounds, each on a new cluster; the cluster's
# start is not counted.
#
#   Rscript bench/parallel.R        (writes bench/parallel.csv)
suppressPackageStartupMessages({
  library(tarnbeck)
  library(parallel)
})
x <- rep(list(c("a", "", "b"), character(), c(NA, "c")), 1e5)
rows <- lapply(1:3, function(round) {
  cl <- makePSOCKcluster(2)
  on.exit(stopCluster(cl))
  invisible(clusterCall(cl, function(p) .libPaths(p), .libPaths()))
  clusterEvalQ(cl, loadNamespace("tarnbeck"))
  cluster <- system.time({
    chunks <- lapply(splitIndices(length(x), length(cl)), function(i) x[i])
    parts <- clusterApply(cl, chunks, tarnbeck::remove_empty_strings)
    combined <- do.call(c, parts)
  })[["elapsed"]]
  one <- system.time(whole <- remove_empty_strings(x))[["elapsed"]]
  stopifnot(identical(combined, whole))
  data.frame(round = round, way = c("two workers", "one call"), seconds = c(cluster, one))
})
results <- do.call(rbind, rows)
utils::write.csv(results, file.path("bench", "parallel.csv"), row.names = FALSE)
print(results, row.names = FALSE)
