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
#' @section Conversions:
#' The list functions convert every element that is not a character vector
#' to its character form ([as.character()]; a factor gives its labels), and
#' return that form: `remove_empty_strings(list(1:3))[[1]]` is
#' `c("1", "2", "3")`. [nth_elem_num()] converts to double instead.
#'
#' @section Conditions:
#' Errors are conditions of class `c(<class>, "C++Error", "error",
#' "condition")` whose call is the call of the function you called, with
#' `<class>` one of:
#' * `"Rcpp::not_compatible"`: an argument or list element of the wrong kind
#'   or length (`paste_collapse("a", c("x", "y"))`: "expecting a single
#'   value"; `paste_collapse_list(list(NULL), "-")`: "not compatible with
#'   STRSXP"; `nth_elem_num(list("a"), 1)`: "not compatible with requested
#'   type"; a list whose `as.list()` method fails: "could not convert
#'   using R function : as.list").
#' * `"Rcpp::eval_error"`: an `as.character()` method of an argument or
#'   element failed; the message is that error's, whole, with its encoding
#'   mark.
#' * `"std::length_error"`: a joined string would be longer than R's limit
#'   of 2^31 - 1 bytes ("R character strings are limited to 2^31-1 bytes").
#' * `"std::bad_alloc"`: the memory for a joined string could not be had.
#'
#' An interrupt (Ctrl-C) during a call is R's own. During the compiled work,
#' R acts on it at once: handlers see an interrupt condition, a calling
#' handler that resumes (`invokeRestart("resume")`) lets the call finish and
#' return its whole result, and otherwise the call ends without a value.
#' While the call runs R code for a conversion (an `as.character()` method),
#' the interrupt ends the call and R's own interrupt (`Rf_onintr()`) is then
#' raised afresh, with everything R's interrupt does: calling and exiting
#' handlers, `options(interrupt)`, a jump to the nearest `browser()` prompt
#' (a "browser", "tryRestart" or "abort" restart) or to the top level, where
#' a script halts. Resumed there, the call ends with the error "the call was
#' interrupted" (a plain R error, class `c("simpleError", "error",
#' "condition")`), since the conversion cannot go on. A handler that changes
#' the call's input in place before resuming (data.table's `set()` does)
#' leaves each element of the answer as the call read it: what the input
#' held before the change, or after it for what the call had yet to read.
#' When R itself cannot allocate a result, its own error ("cannot allocate
#' vector of size ...") comes through as it is.
#'
#' @section Random-number state:
#' Every function of the package enters and leaves R's random-number scope,
#' as compiled code that may draw random numbers does. When `.Random.seed`
#' is not in the global environment yet, a call puts it there, seeded as
#' [runif()] would seed it; when it is there, a call leaves it as it was.
#'
#' Leaving the scope, R saves the generator's state, and that is much of
#' what a call on a few strings costs: with R's default generator,
#' Mersenne-Twister, `.Random.seed` is 626 integers, copied into a new
#' vector on every call. Code that calls these functions in a tight loop on tiny
#' vectors pays less with a generator of small state, such as
#' `RNGkind("L'Ecuyer-CMRG")`, where the stream of random numbers does not
#' matter (it changes what later draws give). The README gives the times.
#'
#' @examples
#' paste_collapse(c("a", NA, "c"), "-")
#' interleave_strings(c("a1", "a2"), c("b1", "b2", "b3"))
#' nth_elem_chr(list(c("x", "y"), "z", character()), -1)
#' remove_empty_strings(list(c("a", "", "b"), c("", NA)))
#'
#' # Errors are classed; the call is the one you made.
#' tryCatch(paste_collapse("a", c("x", "y")),
#'          "Rcpp::not_compatible" = function(e) conditionCall(e))
#'
#' # A join marks its result by one rule: a single latin1 string comes back
#' # as its UTF-8 translation.
#' latin1 <- iconv("caf\u00e9", "UTF-8", "latin1")
#' Encoding(paste_collapse(latin1, "-"))
#' @keywords internal
"_PACKAGE"

## usethis namespace: start
#' @useDynLib tarnbeck, .registration = TRUE
#' @importFrom Rcpp sourceCpp
## usethis namespace: end
NULL

# The library goes with the namespace when it is unloaded.
.onUnload <- function(libpath) {
  library.dynam.unload("tarnbeck", libpath)
}
