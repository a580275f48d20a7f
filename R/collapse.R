#' Collapse a character vector into one string
#'
#' Joins the strings of `x`, in order, with `collapse` between neighbours,
#' as `paste(x, collapse = collapse)` does, with missing strings joined as
#' the text `"NA"`. On long vectors it takes less time than [paste()]; on a
#' handful of strings it takes more, because every call also enters and
#' leaves R's random-number scope (see "Random-number state"). The README
#' gives the size from which it was faster where it was measured.
#'
#' A missing string is joined as the two characters `"NA"`, so the result is
#' never `NA`. An empty vector gives `""`. Names play no part. When `x` has
#' fewer than two strings, `collapse` is not used: neither its bytes nor its
#' encoding play a part.
#'
#' @section Encoding:
#' The result is marked by this rule (a piece is a string of `x`,
#' or `collapse` when it is used):
#'
#' * When a piece is marked `"bytes"`, the bytes are joined unchanged and the
#'   result is marked `"bytes"`.
#' * Otherwise, when every piece is ASCII, unmarked, or marked with the
#'   session's own encoding (`"UTF-8"` in a UTF-8 session), the bytes are
#'   joined unchanged and the result is marked native. In a UTF-8 session,
#'   pieces marked `"UTF-8"` thus give the same bytes as [paste()], with
#'   [Encoding()] `"unknown"` where [paste()] gives `"UTF-8"`.
#' * Otherwise (a `"latin1"` piece in a UTF-8 session; a marked non-ASCII
#'   piece in a C session), the pieces' UTF-8 translations are joined and the
#'   result is marked `"UTF-8"`. [paste()] translates to the session's
#'   encoding instead: in a C session, a latin1 e with an acute accent
#'   becomes the four characters `<e9>` in its result, and the accented
#'   letter in UTF-8 in this one.
#'
#' The rule holds for a single string too: a vector of one latin1 string
#' gives that string's UTF-8 translation, marked `"UTF-8"`, not the string
#' as it came in.
#'
#' @inheritSection tarnbeck-package Random-number state
#' @param x A character vector. Logical, integer, double, complex and raw
#'   vectors are converted with [as.character()] (a factor gives its labels).
#' @param collapse A single string to put between neighbours.
#'   `NA_character_` joins as `"NA"`; a logical `NA` is not a string and is
#'   refused with "expecting a string". It is copied once, whether or not it
#'   is used, so a separator of a gigabyte takes a gigabyte more for the
#'   call (the copy can be interrupted).
#' @return A character vector of length one.
#' @seealso [paste()] with `collapse`, which gives the same string for an
#'   atomic `x` (marked as "Encoding" says);
#'   `stringi::stri_flatten(x, collapse)`, which gives `NA` for a missing
#'   string.
#' @family collapsing
#' @export
#' @examples
#' paste_collapse(c("a", "b", "c"), ", ")
#' paste_collapse(c("a", NA), "-")
#' paste(c("a", NA), collapse = "-")
#' paste_collapse(character(), "-")
#' # one string: the separator is not used
#' paste_collapse("a", "-")
paste_collapse <- function(x, collapse) {
  .Call(tarnbeck_PasteCollapse, x, collapse)
}

#' Collapse every character vector of a list
#'
#' Collapses each element of `x` as [paste_collapse()] does and returns one
#' string per element, each marked as [paste_collapse()] explains.
#'
#' Every element is converted to its character form before it is joined:
#' numbers and logicals through [as.character()], factors as their labels, so
#' `1:3` joins as `"1-2-3"`. The first element that cannot be converted so
#' (`NULL`, a list, a function) ends the call with an error. A vector that is
#' not a list is taken as `as.list(x)`. Names are not kept.
#'
#' @inheritSection tarnbeck-package Random-number state
#' @param x A list of character vectors.
#' @param collapse A single string to put between neighbours.
#'   `NA_character_` joins as `"NA"`; a logical `NA` is refused with
#'   "expecting a string". It is copied once for the call, as
#'   [paste_collapse()] says.
#' @return A character vector as long as `x`, without names. An empty element
#'   gives `""`, and missing strings join as `"NA"`.
#' @seealso `vapply(x, paste, "", collapse = collapse)` in base R, which
#'   gives the same strings for atomic elements (and keeps names);
#'   `stringi::stri_join_list(x, sep = collapse)`, which gives `NA` for an
#'   element holding a missing string and nothing for an empty element.
#' @family collapsing
#' @export
#' @examples
#' x <- list(c("a", "b"), "c", 1:3)
#' paste_collapse_list(x, "-")
#' vapply(x, paste, "", collapse = "-")
#' # missing strings and empty elements
#' paste_collapse_list(list(NA, character()), "+")
paste_collapse_list <- function(x, collapse) {
  .Call(tarnbeck_PasteCollapseListElems, x, collapse)
}
