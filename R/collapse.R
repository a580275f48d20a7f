#' Collapse a character vector into one string
#'
#' Joins the strings of `x`, in order, with `collapse` between neighbours,
#' like `paste(x, collapse = collapse)` but byte for byte: no string is
#' re-encoded, and the result carries the native encoding mark.
#'
#' A missing string is joined as the two characters `"NA"`, so the result is
#' never `NA`. An empty vector gives `""`. Names play no part.
#'
#' @param x A character vector. Logical, integer, double, complex and raw
#'   vectors are converted with [as.character()] (a factor gives its labels).
#' @param collapse A single string to put between neighbours; `NA` joins as
#'   `"NA"`.
#' @return A character vector of length one.
#' @export
#' @examples
#' paste_collapse(c("a", "b", "c"), ", ")
#' paste_collapse(c("a", NA), "-")
#' paste_collapse(character(), "-")
paste_collapse <- function(x, collapse) {
  .Call(tarnbeck_PasteCollapse, x, collapse)
}

#' Collapse every character vector of a list
#'
#' Collapses each element of `x` as [paste_collapse()] does and returns one
#' string per element.
#'
#' Elements are read as character vectors: numbers and logicals through
#' [as.character()], factors as their labels. The first element that cannot
#' be read so (`NULL`, a list, a function) ends the call with an error. A
#' vector that is not a list is taken as `as.list(x)`. Names are not kept.
#'
#' @param x A list of character vectors.
#' @param collapse A single string to put between neighbours; `NA` joins as
#'   `"NA"`.
#' @return A character vector as long as `x`, without names. An empty element
#'   gives `""`, and missing strings join as `"NA"`.
#' @export
#' @examples
#' paste_collapse_list(list(c("a", "b"), "c", 1:3), "-")
#' paste_collapse_list(list(NA, character()), "+")
paste_collapse_list <- function(x, collapse) {
  .Call(tarnbeck_PasteCollapseListElems, x, collapse)
}
