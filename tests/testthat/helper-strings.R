latin1 <- function(x) iconv(x, "UTF-8", "latin1")

# A list of the objects R users pass by mistake.
odd_objects <- function() {
  list(
    NULL = NULL,
    list = list(1, "a"),
    environment = new.env(),
    `function` = function(x) x,
    formula = y ~ x,
    call = quote(f(x))
  )
}

# waldo 0.4.0 (Debian's) finds no difference between "NA" and NA_character_,
# so testthat's expect_identical() would take the one for the other; R's
# identical() must agree as well.
expect_identical <- function(object, expected, ..., info = NULL, label = NULL, expected.label = NULL) {
  if (is.null(label)) label <- paste(deparse(substitute(object)), collapse = " ")
  if (is.null(expected.label)) expected.label <- paste(deparse(substitute(expected)), collapse = " ")
  testthat::expect_identical(object, expected, ..., info = info, label = label, expected.label = expected.label)
  if (!identical(object, expected)) {
    testthat::fail(sprintf("%s is not identical() to %s", label, expected.label), info = info)
  }
  invisible(object)
}
