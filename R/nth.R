#' Take the n-th element of every vector of a list
#'
#' `nth_elem_num()` reads the elements of `x` as numeric vectors (integers and
#' logicals are converted), `nth_elem_chr()` as character vectors (numbers
#' through [as.character()]). Positions are 1-based; a negative `n` counts
#' from the end of each vector, so `-1` is the last element.
#'
#' @param x A list of vectors.
#' @param n A single number, truncated to an integer.
#' @return A double (`nth_elem_num()`) or character (`nth_elem_chr()`) vector
#'   as long as `x`, without names. Where a vector has no element at the
#'   position (`n = 0`, beyond its length, an empty vector, `n = NA`) it holds
#'   `NA`.
#' @seealso `vapply(x, function(v) v[n], numeric(1))` in base R, or
#'   `purrr::map_dbl(x, n, .default = NA)` and `purrr::map_chr()`, which do
#'   not count from the end and keep names.
#' @family list elements
#' @export
#' @examples
#' x <- list(c(1, 2, 3), c(4, 5))
#' nth_elem_num(x, 2)
#' nth_elem_num(x, -1)
#' nth_elem_num(x, 3)
#' nth_elem_chr(list(c("a", "b"), "c", character()), -1)
nth_elem_num <- function(x, n) {
  .Call(tarnbeck_NumListElemsNthElem, x, n)
}

#' @rdname nth_elem_num
#' @export
nth_elem_chr <- function(x, n) {
  .Call(tarnbeck_CharListElemsNthElem, x, n)
}
