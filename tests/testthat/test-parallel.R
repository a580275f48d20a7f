# The README's parallel example: chunks of a list over a two-worker local
# socket cluster, results combined in order, identical to one call.

test_that("chunks of a list over a socket cluster combine to what one call gives", {
  skip_on_cran()
  cl <- parallel::makePSOCKcluster(2)
  on.exit(parallel::stopCluster(cl))
  # The workers load tarnbeck from the libraries this test run uses.
  parallel::clusterCall(cl, function(libs) invisible(.libPaths(libs)), .libPaths())

  x <- rep(list(c("a", "", "b"), character(), c(NA, "c"), 1:3), 250)
  chunks <- lapply(parallel::splitIndices(length(x), length(cl)), function(i) x[i])
  expect_length(chunks, 2)

  joined <- parallel::clusterApply(cl, chunks, function(chunk) tarnbeck::paste_collapse_list(chunk, "-"))
  expect_identical(unlist(joined), paste_collapse_list(x, "-"))

  cleaned <- parallel::clusterApply(cl, chunks, function(chunk) tarnbeck::remove_empty_strings(chunk))
  expect_identical(do.call(c, cleaned), remove_empty_strings(x))

  nth <- parallel::clusterApply(cl, chunks, function(chunk) tarnbeck::nth_elem_chr(chunk, -1))
  expect_identical(unlist(nth), nth_elem_chr(x, -1))

  # The workers ran tarnbeck from the library this run tests.
  where <- parallel::clusterCall(cl, function() find.package("tarnbeck"))
  expect_identical(unique(unlist(where)), find.package("tarnbeck"))
})
