library(testthat)
library(tarnbeck)

test_check("tarnbeck")
