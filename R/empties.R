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
#' @param x A list of character vectors.
#' @return A list as long as `x`, with all of its attributes.
#' @export
#' @examples
#' remove_empty_strings(list(a = c(x = "s", y = "", z = "t"), b = c("", "")))
#' remove_empty_strings(list(c(NA, "", " ")))
remove_empty_strings <- function(x) {
  .Call(tarnbeck_StrListRemoveEmpties, x)
}
