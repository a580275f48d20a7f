# The error a routine raised: its class vector ends in the classes that every
# C++ failure has, and its message is exactly `message`.
expect_cpp_error <- function(object, class, message) {
  cnd <- expect_error(object, class = class)
  expect_identical(class(cnd), c(class, "C++Error", "error", "condition"))
  expect_identical(conditionMessage(cnd), message)
  invisible(cnd)
}

expect_not_compatible <- function(object, message) {
  expect_cpp_error(object, "Rcpp::not_compatible", message)
}

# A classed value whose as.character() method runs `method`.
with_as_character <- function(method, env = parent.frame()) {
  class_name <- paste0("tarnbeck_test_", sample.int(1e9, 1))
  registerS3method("as.character", class_name, method, envir = env)
  structure(1, class = class_name)
}
