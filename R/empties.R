#' Remove empty strings from every vector of a list
#'
#' Drops the strings of length zero from each element of `x`. Missing values
#' and blanks stay, as do the order and the names of the remaining strings.
#'
#' Every element is converted to its character form first: numbers and
#' logicals through [as.character()] (which drops their names and other
#' attributes), factors as their labels. So `remove_empty_strings(list(1:3))`
#' gives `list(c("1", "2", "3"))`, not `list(1:3)`, and a data frame's
#' number columns come back as character columns. An element that cannot be
#' converted (`NULL`, a list, a function) ends the call with an error. A
#' vector that is not a list is taken as `as.list(x)`.
#'
#' A character element without empty strings comes back as it is,
#' attributes and all. A character element that lost strings becomes a new
#' character vector that keeps only its names; a converted element becomes
#' what [as.character()] gives, less its empty strings. When no element
#' changed, the result is `x` itself.
#'
#' The result keeps the attributes of `x`, with one exception: a data frame
#' (of any class that extends `data.frame`: tibbles, data.tables, grouped
#' data frames, S4 classes) whose columns lose strings would have columns of
#' different lengths, so it becomes the plain list of its cleaned columns
#' with their names, and nothing else: no class, no row names, none of the
#' attributes that data-frame classes keep about the frame. A data frame
#' that loses no strings stays a data frame.
#'
#' A data.table whose columns are only converted comes back as a data.table
#' that shares with `x` the columns that needed no converting and its
#' self-reference (`.internal.selfref`): changing the result by reference
#' (`r[, a := "Z"]`, `data.table::set()`) changes `x` as well, while adding a
#' column to it (`r[, b := 1]`) takes a shallow copy first, with
#' data.table's warning.
#' To change one without the other, take `data.table::copy()` of `x` before
#' the call, or of the result.
#'
#' @inheritSection tarnbeck-package Random-number state
#' @param x A list of character vectors.
#' @return A list as long as `x`, with the attributes of `x` (but for a data
#'   frame that lost strings, as above).
#' @seealso `lapply(x, function(v) v[nzchar(v)])` in base R, which gives the
#'   same for a list of plain character vectors, named or not (and for a
#'   data frame of them that loses strings, the same plain list), but leaves
#'   other elements unconverted and drops the attributes of those that lose
#'   nothing;
#'   `stringi::stri_remove_empty()`, which cleans one vector and drops its
#'   names.
#' @family list elements
#' @export
#' @examples
#' x <- list(a = c(x = "s", y = "", z = "t"), b = c("", ""))
#' remove_empty_strings(x)
#' identical(remove_empty_strings(x), lapply(x, function(v) v[nzchar(v)]))
#' remove_empty_strings(list(c(NA, "", " ")))
#' # elements that are not character vectors are converted
#' remove_empty_strings(list(1:3))
#' # a data frame that loses no strings stays a data frame, converted
#' str(remove_empty_strings(data.frame(id = c("a", "b"), n = 1:2)))
#' # a data frame whose columns lose strings becomes the list of its columns
#' remove_empty_strings(data.frame(id = c("a", "", "c"), v = c("x", "y", "z")))
remove_empty_strings <- function(x) {
  .Call(tarnbeck_StrListRemoveEmpties, x)
}
