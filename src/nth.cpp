// N-th element extraction: the element at one position (negative positions
// counting from the end) of every numeric or character vector of a list.

#include "lists.h"
#include "operations.h"
#include "r_call.h"

using namespace tarnbeck;

namespace {

// The 0-based index that position `n` selects in a vector of length `m`, or
// -1 when it selects nothing. NA_INTEGER selects nothing, however long the
// vector.
R_xlen_t nth_index(R_xlen_t m, int n) {
  if (n == NA_INTEGER) {
    return -1;
  }
  R_xlen_t k = n >= 0 ? n : m + n + 1;
  return (k >= 1 && k <= m) ? k - 1 : -1;
}

double nth_double(SEXP x, int n, Rcpp::RObject& hold) {
  switch (TYPEOF(x)) {
    case REALSXP: {
      R_xlen_t i = nth_index(XLENGTH(x), n);
      if (i < 0) {
        return NA_REAL;
      }
      // An ALTREP vector that has no data array at hand computes its
      // elements, perhaps with R code.
      const double* data = static_cast<const double*>(DATAPTR_OR_NULL(x));
      return data != nullptr ? data[i] : read_element<double>(x, i, REAL_ELT);
    }
    // Integers and logicals read as R's coercion to double would give them,
    // without allocating the coerced vector.
    case INTSXP: {
      R_xlen_t i = nth_index(XLENGTH(x), n);
      int v = i < 0 ? NA_INTEGER : read_element<int>(x, i, INTEGER_ELT);
      return v == NA_INTEGER ? NA_REAL : v;
    }
    case LGLSXP: {
      R_xlen_t i = nth_index(XLENGTH(x), n);
      int v = i < 0 ? NA_LOGICAL : read_element<int>(x, i, LOGICAL_ELT);
      return v == NA_LOGICAL ? NA_REAL : v;
    }
    default: {
      hold = as_numeric_vector(x);
      SEXP v = hold;
      R_xlen_t i = nth_index(XLENGTH(v), n);
      return i < 0 ? NA_REAL : read_element<double>(v, i, REAL_ELT);
    }
  }
}

}  // namespace

Rcpp::NumericVector NumListElemsNthElem(Rcpp::List x, int n) {
  R_xlen_t len = x.size();
  Rcpp::NumericVector out(new_vector(REALSXP, len));
  list_view elts(x);
  double* values = REAL(out);
  Rcpp::RObject hold;
  // One region for the walk, so that it can check for an interrupt; the
  // conversions and ALTREP reads inside have regions of their own.
  r_safe([&] {
    in_slices(len, [&](R_xlen_t lo, R_xlen_t hi) {
      for (R_xlen_t i = lo; i < hi; ++i) {
        elts.prefetch(i);
        values[i] = nth_double(elts[i], n, hold);
      }
      return true;
    });
  });
  return out;
}

Rcpp::CharacterVector CharListElemsNthElem(Rcpp::List x, int n) {
  R_xlen_t len = x.size();
  Rcpp::CharacterVector out(new_vector(STRSXP, len));
  SEXP out_ = out;
  list_view elts(x);
  Rcpp::RObject hold;
  // Storing a string touches it, so on a list too long for the caches the
  // string that the element `lead` places on selects is asked for ahead of
  // time (on a short one the extra calls cost more than they save).
  constexpr R_xlen_t lead = 8;
  R_xlen_t look_until = len > (1 << 14) ? len - lead : 0;
  r_safe([&] {
    in_slices(len, [&](R_xlen_t lo, R_xlen_t hi) {
      for (R_xlen_t i = lo; i < hi; ++i) {
        elts.prefetch(i);
        if (i < look_until) {
          SEXP next = elts[i + lead];
          if (TYPEOF(next) == STRSXP) {
            const SEXP* strings = static_cast<const SEXP*>(DATAPTR_OR_NULL(next));
            R_xlen_t k = nth_index(XLENGTH(next), n);
            if (strings != nullptr && k >= 0) {
              prefetch_object(strings, k);
            }
          }
        }
        SEXP elt = character_elt(elts[i], hold);
        R_xlen_t j = nth_index(XLENGTH(elt), n);
        SET_STRING_ELT(out_, i, j < 0 ? NA_STRING : STRING_ELT(elt, j));
      }
      return true;
    });
  });
  return out;
}
