#' Take the n-th element of every vector of a list
#'
#' Positions are 1-based; a negative `n` counts from the end of each vector,
#' so `-1` is the last element.
#'
#' Every element is converted before it is read: `nth_elem_num()` takes
#' integers and logicals as doubles (a factor gives its integer codes) and
#' refuses strings; `nth_elem_chr()` takes every atomic vector in its
#' character form, through [as.character()] (a factor gives its labels), so
#' `nth_elem_chr(list(1:3), 1)` is `"1"`. An element that cannot be
#' converted (`NULL`, a list, a function) ends the call with an error.
#' Of an element without a class only the value at the position is
#' converted, with the result that converting all of it would give (a
#' complex vector still warns about discarded imaginary parts when any of
#' its elements has one); a classed element (a factor, a date) is converted
#' whole, through its method.
#'
#' @param x A list of vectors.
#' @param n A single number, truncated to an integer.
#' @return A double (`nth_elem_num()`) or character (`nth_elem_chr()`) vector
#'   as long as `x`, without names. Where a vector has no element at the
#'   position (`n = 0`, beyond its length, an empty vector, `n = NA`) it holds
#'   `NA`.
#' @inheritSection tarnbeck-package Random-number state
#' @seealso `vapply(x, function(v) v[n], numeric(1))` in base R, for a
#'   positive `n`; `purrr::map_dbl(x, n, .default = NA)` and
#'   `purrr::map_chr(x, n, .default = NA)`, which give the same for every
#'   whole number `n` (from purrr 1.0.1 on, negative ones count from the end
#'   there too) and keep the names of `x`; where `nth_elem_chr()` converts
#'   numbers and logicals, `purrr::map_chr()` refuses them (purrr 1.2) or
#'   converts them with a deprecation warning (purrr 1.0).
#' @family list elements
#' @export
#' @examples
#' x <- list(c(1, 2, 3), c(4, 5))
#' nth_elem_num(x, 2)
#' vapply(x, function(v) v[2], numeric(1))
#' nth_elem_num(x, -1)
#' nth_elem_num(x, 3)
#' nth_elem_chr(list(c("a", "b"), "c", character()), -1)
#' # elements that are not character vectors are converted
#' nth_elem_chr(list(1:3, c(TRUE, FALSE)), 1)
nth_elem_num <- function(x, n) {
  .Call(tarnbeck_NumListElemsNthElem, x, n)
}

#' @rdname nth_elem_num
#' @export
nth_elem_chr <- function(x, n) {
  .Call(tarnbeck_CharListElemsNthElem, x, n)
}
