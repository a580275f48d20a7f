#' @keywords internal
"_PACKAGE"

## usethis namespace: start
#' @useDynLib tarnbeck, .registration = TRUE
#' @importFrom Rcpp sourceCpp
## usethis namespace: end
NULL
