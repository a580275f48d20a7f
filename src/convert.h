// Conversions between R objects and the operations' parameter and result
// types, one function per kind of parameter, named by their direction: what
// the caller gets from what it gives. `sexp` is any R object, `r_chr1` a
// character vector of one element, `r_chr`, `r_list` and `r_dbl` a
// character, list and double vector, `string` a marked_string. A refusal
// throws Rcpp::not_compatible with the message R users see.
//
// The one allocation that no region covers: an Rcpp handle preserves its
// object with a small allocation of its own when it is made, and running out
// of memory at that moment would skip the destructors of the handles made
// before it. Every other allocation runs inside a region.
#ifndef TARNBECK_CONVERT_H
#define TARNBECK_CONVERT_H

#include <Rcpp.h>

#include <exception>
#include <string>
#include <utility>

#include "strings.h"

namespace tarnbeck {

// ---- Arguments --------------------------------------------------------------------

// A character vector of one element: its bytes exactly as R stores them,
// with the string's encoding mark.
marked_string string_from_r_chr1(SEXP x_sexp);

// A one-element atomic vector, truncated to an integer (NA and values out of
// range give NA_INTEGER).
int int_from_sexp(SEXP x_sexp);

// The conversions to R vectors return the object to use: `x_sexp` itself
// when it already has the type (the caller's object, which R keeps alive),
// else the new object, which `made` keeps alive for as long as the caller
// keeps `made`. No handle is made for an object that needs no converting.

// A character vector as it is; atomic vectors through R's as.character
// (factors give their labels); a symbol as its name.
SEXP r_chr_from_sexp(SEXP x_sexp, Rcpp::RObject& made);

// A list as it is; anything else through R's as.list.
SEXP r_list_from_sexp(SEXP x_sexp, Rcpp::RObject& made);

// A double vector as it is; logical, integer, complex and raw vectors coerced.
SEXP r_dbl_from_sexp(SEXP x_sexp, Rcpp::RObject& made);

// ---- Failures of the R code that a conversion runs ---------------------------------

// An R error raised by R code that a conversion evaluated. R sees it with
// the class "Rcpp::eval_error" and the R error's own message, with that
// message's encoding mark: Rcpp's class of that name would decorate the
// message.
class eval_error : public std::exception {
 public:
  eval_error(std::string message, cetype_t encoding)
      : message_(std::move(message)), encoding_(encoding) {}
  const char* what() const noexcept override { return message_.c_str(); }
  cetype_t encoding() const noexcept { return encoding_; }

 private:
  std::string message_;
  cetype_t encoding_;
};

// An interrupt condition caught in R code that a conversion evaluated: the
// call ends, and the interrupt is signalled again once the call's C++
// objects are gone.
struct caught_interrupt {};

// ---- Results ----------------------------------------------------------------------

// A new character vector of one element holding `x`, with its mark.
SEXP string_to_r_chr1(const marked_string& x);

}  // namespace tarnbeck

#endif
