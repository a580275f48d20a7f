# The error a routine raised: its class vector ends in the classes that every
# C++ failure has, and its message is exactly `message`. `info` says which
# case of a table failed.
expect_cpp_error <- function(object, class, message, info = NULL) {
  cnd <- expect_error(object, class = class, info = info)
  if (!inherits(cnd, "condition")) {
    return(invisible(cnd))
  }
  expect_identical(class(cnd), c(class, "C++Error", "error", "condition"), info = info)
  expect_identical(conditionMessage(cnd), message, info = info)
  invisible(cnd)
}

expect_not_compatible <- function(object, message, info = NULL) {
  expect_cpp_error(object, "Rcpp::not_compatible", message, info = info)
}

# A classed value whose as.character() method runs `method`. The class is
# named from a counter, so that making one leaves the random-number state
# alone.
made_classes <- new.env()
made_classes$n <- 0L
with_as_character <- function(method, env = parent.frame()) {
  made_classes$n <- made_classes$n + 1L
  class_name <- paste0("tarnbeck_test_", made_classes$n)
  registerS3method("as.character", class_name, method, envir = env)
  structure(1, class = class_name)
}
