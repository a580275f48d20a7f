#' tarnbeck: fast collapsing, interleaving and cleaning of character vectors
#'
#' Compiled routines for everyday jobs on character vectors and lists of
#' them. Missing strings are kept (or joined as `"NA"`), input that cannot be
#' served gives `NA` instead of an error, and arguments of the wrong kind are
#' refused with classed errors.
#'
#' @section Collapsing:
#' * [paste_collapse()]: join one vector into one string.
#' * [paste_collapse_list()]: join every vector of a list, one string each.
#'
#' @section Interleaving:
#' * [interleave_strings()]: take the elements of two vectors in turn.
#' * [interleave_string_list()]: do that pairwise over two lists.
#' * [correct_interleave()]: the interleaving order whose pieces spell a target.
#' * [correct_interleave_list()]: do that for a vector of targets.
#'
#' @section List elements:
#' * [nth_elem_num()], [nth_elem_chr()]: the n-th element of every vector of
#'   a list, counted from the end for negative `n`.
#' * [remove_empty_strings()]: drop the `""` strings from every vector of a list.
#'
#' @keywords internal
"_PACKAGE"

## usethis namespace: start
#' @useDynLib tarnbeck, .registration = TRUE
#' @importFrom Rcpp sourceCpp
## usethis namespace: end
NULL

# The library goes with the namespace, so that nothing it keeps outlives it.
.onUnload <- function(libpath) {
  library.dynam.unload("tarnbeck", libpath)
}
