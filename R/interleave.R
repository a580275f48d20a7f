#' Interleave two character vectors
#'
#' Takes the elements of `x` and `y` in turn, beginning with the longer
#' vector, or with `x` when both are as long. The lengths may differ by at
#' most one; otherwise there is no alternation and the answer is `NA`.
#'
#' @param x,y Character vectors (other atomic vectors are converted with
#'   [as.character()]).
#' @return A character vector of `length(x) + length(y)` strings, without
#'   attributes, or `NA_character_` when the lengths differ by two or more.
#' @seealso `c(rbind(x, y))` in base R, which recycles the shorter vector
#'   instead of answering `NA`.
#' @family interleaving
#' @export
#' @examples
#' interleave_strings(c("a1", "a2"), c("b1", "b2"))
#' # the longer vector leads
#' interleave_strings(c("a1", "a2"), c("b1", "b2", "b3"))
#' # no alternation possible
#' interleave_strings(c("a1", "a2", "a3"), "b1")
interleave_strings <- function(x, y) {
  .Call(tarnbeck_InterleaveStrings, x, y)
}

#' Interleave two lists of character vectors pairwise
#'
#' Applies [interleave_strings()] to each pair of elements of `x` and `y`.
#'
#' @param x,y Lists of character vectors. At each position the element of
#'   `y` is converted before that of `x`; the first that cannot be read as a
#'   character vector ends the call with an error.
#' @return A list as long as `x`. When `x` and `y` differ in length, every
#'   element is `NA_character_` and no element is looked at.
#' @seealso `Map(interleave_strings, x, y)` in base R, or
#'   `purrr::map2(x, y, interleave_strings)`, which keep names and refuse
#'   lists of different lengths.
#' @family interleaving
#' @export
#' @examples
#' interleave_string_list(list(c("a1", "a2"), "a3"), list(c("b1", "b2"), c("b3", "b4")))
#' # lists of different lengths
#' interleave_string_list(list("a", "b"), list("c"))
interleave_string_list <- function(x, y) {
  .Call(tarnbeck_InterleaveStringList, x, y)
}

#' Choose the interleaving order that spells a target
#'
#' Interleaves the pieces `x` and `y` starting with `x` (or with the longer
#' vector) and, if that does not spell `target` when joined with nothing in
#' between, starting with `y`. Comparison is byte for byte: case, spaces and
#' encodings count. A missing piece or target reads as `"NA"`.
#'
#' @param target A single string. `NA_character_` reads as `"NA"`; a
#'   logical `NA` is refused with "expecting a string".
#' @param x,y Character vectors of pieces.
#' @return `y` itself when `x` is empty, `x` itself when `y` is empty, else
#'   the interleaved pieces in the order that spells `target` (the `x`-first
#'   order when both do), or `NA_character_` when neither does.
#' @seealso [paste0()] with `collapse = ""` on both orders, which builds the
#'   joined text where this compares piece by piece.
#' @family interleaving
#' @export
#' @examples
#' correct_interleave("ab12cd", c("ab", "cd"), "12")
#' correct_interleave("12ab", "ab", "12")
#' # neither order spells the target
#' correct_interleave("AB", "a", "b")
correct_interleave <- function(target, x, y) {
  .Call(tarnbeck_CorrectInterleave0, target, x, y)
}

#' Choose the interleaving order for many targets
#'
#' Applies [correct_interleave()] position by position to `targets` and the
#' elements of the lists `x` and `y`.
#'
#' @param targets A character vector.
#' @param x,y Lists of character vectors, as long as `targets`. At each
#'   position the element of `y` is converted before that of `x`.
#' @return A list as long as `targets`, without names. When the lengths of
#'   `targets`, `x` and `y` do not all match, every element is
#'   `NA_character_`.
#' @seealso `Map(correct_interleave, targets, x, y)` in base R.
#' @family interleaving
#' @export
#' @examples
#' correct_interleave_list(c("ab12", "34cd"), list("ab", "cd"), list("12", "34"))
#' # lengths that do not match
#' correct_interleave_list(c("ab", "cd"), list("a", "c", "e"), list("b", "d"))
correct_interleave_list <- function(targets, x, y) {
  .Call(tarnbeck_CorrectInterleave, targets, x, y)
}
