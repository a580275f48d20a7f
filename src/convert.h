// Conversions of the routines' arguments, and of list elements, into what
// the operations take, one function per kind of parameter, named by their
// direction: what the caller gets from what it gives. `sexp` is any R
// object, `r_chr1` a character vector of one element, `r_chr`, `r_list` and
// `r_dbl` a character, list and double vector. A refusal throws `refusal`
// (failure.h) with the message R users see.
//
// A conversion to an R vector returns `x_sexp` itself when it already has
// the type (the caller's object, or one the caller holds), else the new
// object, which it holds in the call's slot `k` for the caller.
#ifndef TARNBECK_CONVERT_H
#define TARNBECK_CONVERT_H

#include <Rinternals.h>

#include "run.h"
#include "strings.h"

namespace tarnbeck {

// A character vector of one element: its bytes exactly as R stores them,
// copied into `out.bytes`, and its encoding mark. The string is held in
// slot `k` while it is copied.
void string_from_r_chr1(SEXP x_sexp, marked_string& out, const holds& h, holds::slot k);

// Whether `x` is a logical, integer, double, complex or raw vector: what R's
// coercions read value by value.
inline bool is_atomic_value(SEXP x) { return TYPEOF(x) != STRSXP && Rf_isVectorAtomic(x); }

// A one-element logical, integer, double, complex or raw vector, truncated
// to an integer (NA and values out of range give NA_INTEGER).
int int_from_sexp(SEXP x_sexp);

// A character vector as it is; atomic vectors through R's as.character
// (factors give their labels); a symbol as its name.
SEXP r_chr_from_sexp(SEXP x_sexp, const holds& h, holds::slot k);

// A list as it is; anything else through R's as.list.
SEXP r_list_from_sexp(SEXP x_sexp, const holds& h, holds::slot k);

// A double vector as it is; logical, integer, complex and raw vectors coerced.
SEXP r_dbl_from_sexp(SEXP x_sexp, const holds& h, holds::slot k);

}  // namespace tarnbeck

#endif
