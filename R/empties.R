#' Remove empty strings from every vector of a list
#'
#' Drops the strings of length zero from each element of `x`. Missing values
#' and blanks stay, as do the order and the names of the remaining strings.
#'
#' An element without empty strings comes back as it is, attributes and all.
#' An element that lost strings becomes a new character vector that keeps only
#' its names. Numbers and logicals take part in their [as.character()] form;
#' an element that cannot be read as a character vector ends the call with an
#' error. A vector that is not a list is taken as `as.list(x)`.
#'
#' The result keeps the attributes of `x`, with one exception: a data frame
#' (a tibble too) whose columns lose strings would have columns of different
#' lengths, so it comes back as a plain list of its cleaned columns, with its
#' names and other attributes but without its class and row names. A data
#' frame that loses nothing comes back as it is.
#'
#' @param x A list of character vectors.
#' @return A list as long as `x`, with the attributes of `x` (but for a data
#'   frame that lost strings, as above).
#' @seealso `lapply(x, function(v) v[nzchar(v)])` in base R;
#'   `stringi::stri_remove_empty()`, which cleans one vector and drops its
#'   names.
#' @family list elements
#' @export
#' @examples
#' remove_empty_strings(list(a = c(x = "s", y = "", z = "t"), b = c("", "")))
#' remove_empty_strings(list(c(NA, "", " ")))
#' # a data frame whose columns lose strings becomes a list
#' remove_empty_strings(data.frame(id = c("a", "", "c"), v = c("x", "y", "z")))
remove_empty_strings <- function(x) {
  .Call(tarnbeck_StrListRemoveEmpties, x)
}
