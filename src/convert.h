// Conversions from R objects to the operations' parameter types, one
// function per kind of parameter. A refusal throws Rcpp::not_compatible with
// the message R users see.
//
// The one allocation that no region covers: an Rcpp handle preserves its
// object with a small allocation of its own when it is made, and running out
// of memory at that moment would skip the destructors of the handles made
// before it. Every other allocation runs inside a region.
#ifndef TARNBECK_CONVERT_H
#define TARNBECK_CONVERT_H

#include <Rcpp.h>

#include <string>

#include "strings.h"

namespace tarnbeck {

// A character vector of one element: its bytes exactly as R stores them,
// with the string's encoding mark.
marked_string as_string(SEXP x);

// The conversions to R vectors return the object to use: `x` itself when it
// already has the type (R keeps it alive), else the new object, which `hold`
// keeps alive for as long as the caller keeps `hold`. No handle is made for
// an object that needs no converting.

// A character vector as it is; atomic vectors through R's as.character
// (factors give their labels); a symbol as its name.
SEXP as_character_vector(SEXP x, Rcpp::RObject& hold);

// A list as it is; anything else through R's as.list.
SEXP as_list(SEXP x, Rcpp::RObject& hold);

// A one-element atomic vector, truncated to an integer (NA and values out of
// range give NA_INTEGER).
int as_int(SEXP x);

// A double vector as it is; logical, integer, complex and raw vectors coerced.
SEXP as_numeric_vector(SEXP x, Rcpp::RObject& hold);

}  // namespace tarnbeck

#endif
