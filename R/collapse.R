#' Collapse a character vector into one string
#'
#' Joins the strings of `x`, in order, with `collapse` between neighbours,
#' as `paste(x, collapse = collapse)` does, but faster and with missing
#' strings joined as the text `"NA"`.
#'
#' When every string (and `collapse`) is ASCII, unmarked, or marked with the
#' session's own encoding, the bytes are joined as they are and the result is
#' marked native. Otherwise the strings' UTF-8 translations are joined and
#' the result is marked UTF-8, so that it equals what [paste()] gives. A
#' string marked `"bytes"` is never translated: with one among the strings,
#' the bytes are joined unchanged and the result is marked `"bytes"`.
#'
#' A missing string is joined as the two characters `"NA"`, so the result is
#' never `NA`. An empty vector gives `""`. Names play no part.
#'
#' @param x A character vector. Logical, integer, double, complex and raw
#'   vectors are converted with [as.character()] (a factor gives its labels).
#' @param collapse A single string to put between neighbours.
#'   `NA_character_` joins as `"NA"`; a logical `NA` is not a string and is
#'   refused with "expecting a string".
#' @return A character vector of length one.
#' @seealso [paste()] with `collapse`, which this replaces;
#'   `stringi::stri_flatten()`, which gives `NA` for a missing string.
#' @family collapsing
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
#' string per element, each marked as [paste_collapse()] explains.
#'
#' Elements are read as character vectors: numbers and logicals through
#' [as.character()], factors as their labels. The first element that cannot
#' be read so (`NULL`, a list, a function) ends the call with an error. A
#' vector that is not a list is taken as `as.list(x)`. Names are not kept.
#'
#' @param x A list of character vectors.
#' @param collapse A single string to put between neighbours.
#'   `NA_character_` joins as `"NA"`; a logical `NA` is refused with
#'   "expecting a string".
#' @return A character vector as long as `x`, without names. An empty element
#'   gives `""`, and missing strings join as `"NA"`.
#' @seealso `vapply(x, paste, "", collapse = collapse)` in base R;
#'   `stringi::stri_join_list(x, collapse = collapse)`, which gives `NA` for
#'   an element holding a missing string.
#' @family collapsing
#' @export
#' @examples
#' paste_collapse_list(list(c("a", "b"), "c", 1:3), "-")
#' paste_collapse_list(list(NA, character()), "+")
paste_collapse_list <- function(x, collapse) {
  .Call(tarnbeck_PasteCollapseListElems, x, collapse)
}
