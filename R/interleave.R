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
#' @inheritSection tarnbeck-package Random-number state
#' @seealso `c(rbind(x, y))` in base R, which gives the same for character
#'   vectors of equal length, but always begins with `x` and recycles a
#'   shorter vector where this answers `NA`.
#' @family interleaving
#' @export
#' @examples
#' x <- c("a1", "a2")
#' y <- c("b1", "b2")
#' interleave_strings(x, y)
#' c(rbind(x, y))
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
#' Every element is converted to its character form before it is
#' interleaved: numbers and logicals through [as.character()], factors as
#' their labels, so `interleave_string_list(list(1:2), list(c(TRUE, FALSE)))`
#' gives `list(c("1", "TRUE", "2", "FALSE"))`.
#'
#' @param x,y Lists of character vectors. At each position the element of
#'   `y` is converted before that of `x`; the first that cannot be converted
#'   (`NULL`, a list, a function) ends the call with an error.
#' @return A list as long as `x`. When `x` and `y` differ in length, every
#'   element is `NA_character_` and no element is looked at.
#' @inheritSection tarnbeck-package Random-number state
#' @seealso `Map(interleave_strings, x, y)` in base R, or
#'   `purrr::map2(x, y, interleave_strings)`, which give the same for lists
#'   of equal length (and keep the names of `x`). For lists of different
#'   lengths, `Map()` recycles the shorter one, and `purrr::map2()` recycles
#'   a list of length one and refuses other lengths.
#' @family interleaving
#' @export
#' @examples
#' x <- list(c("a1", "a2"), "a3")
#' y <- list(c("b1", "b2"), c("b3", "b4"))
#' interleave_string_list(x, y)
#' identical(interleave_string_list(x, y), Map(interleave_strings, x, y))
#' # lists of different lengths
#' interleave_string_list(list("a", "b"), list("c"))
#' Map(interleave_strings, list("a", "b"), list("c"))
#' # elements that are not character vectors are converted
#' interleave_string_list(list(1:2), list(c(TRUE, FALSE)))
interleave_string_list <- function(x, y) {
  .Call(tarnbeck_InterleaveStringList, x, y)
}

#' Choose the interleaving order that spells a target
#'
#' Interleaves the pieces `x` and `y` starting with `x` (or with the longer
#' vector) and, if that does not spell `target` when joined with nothing in
#' between, starting with `y`. When `x` or `y` is empty, the other is the
#' answer, whatever `target`. Comparison is byte for byte: case, spaces and
#' encodings count. A missing piece or target reads as `"NA"`.
#'
#' @param target A single string. `NA_character_` reads as `"NA"`; a
#'   logical `NA` is refused with "expecting a string". It is copied once,
#'   even when `x` or `y` is empty and nothing is compared, so a target of a
#'   gigabyte takes a gigabyte more for the call (the copy, like the
#'   comparison, can be interrupted).
#' @param x,y Character vectors of pieces.
#' @return `y` itself when `x` is empty, `x` itself when `y` is empty, else
#'   the interleaved pieces in the order that spells `target` (the `x`-first
#'   order when both do), or `NA_character_` when neither does.
#' @inheritSection tarnbeck-package Random-number state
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
#' Every element of `x` and `y` is converted to its character form first:
#' numbers and logicals through [as.character()], factors as their labels,
#' so `correct_interleave_list("1a", list(1), list("a"))` gives
#' `list(c("1", "a"))`. An element that cannot be converted (`NULL`, a list,
#' a function) ends the call with an error.
#'
#' @param targets A character vector. Its strings are compared where they
#'   are, not copied.
#' @param x,y Lists of character vectors, as long as `targets`. At each
#'   position the element of `y` is converted before that of `x`.
#' @return A list as long as `targets`, without names. When the lengths of
#'   `targets`, `x` and `y` do not all match, every element is
#'   `NA_character_`.
#' @inheritSection tarnbeck-package Random-number state
#' @seealso `Map(correct_interleave, targets, x, y)` in base R, which gives
#'   the same elements when the lengths match, named by `targets`, and
#'   recycles when they do not.
#' @family interleaving
#' @export
#' @examples
#' targets <- c("ab12", "34cd")
#' x <- list("ab", "cd")
#' y <- list("12", "34")
#' correct_interleave_list(targets, x, y)
#' identical(correct_interleave_list(targets, x, y), unname(Map(correct_interleave, targets, x, y)))
#' # lengths that do not match
#' correct_interleave_list(c("ab", "cd"), list("a", "c", "e"), list("b", "d"))
#' # elements that are not character vectors are converted
#' correct_interleave_list("1a", list(1), list("a"))
correct_interleave_list <- function(targets, x, y) {
  .Call(tarnbeck_CorrectInterleave, targets, x, y)
}
