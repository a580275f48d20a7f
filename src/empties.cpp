// Empty-string removal: every character vector of a list without its
// strings of length zero.

#include "lists.h"
#include "operations.h"
#include "r_call.h"
#include "strings.h"

using namespace tarnbeck;

namespace {

// R makes most empty strings the one R_BlankString: compare with it before
// asking for the length.
inline bool is_empty(SEXP s) {
  return s == R_BlankString || LENGTH(s) == 0;
}

// `x` without its empty strings: `x` itself when it has none, else a new
// vector of the other strings (and their names) in order. Two passes, one
// counting and one filling. Runs inside a region.
SEXP remove_empties(SEXP x) {
  R_xlen_t n = XLENGTH(x);
  const SEXP* array = string_array(x);
  R_xlen_t empties = 0;
  in_slices(n, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t j = lo; j < hi; ++j) {
      empties += is_empty(string_at(x, array, j, n));
    }
    return true;
  });
  if (empties == 0) {
    return x;
  }
  R_xlen_t kept = n - empties;
  SEXP names = Rf_getAttrib(x, R_NamesSymbol);
  bool named = names != R_NilValue;

  SEXP out = PROTECT(Rf_allocVector(STRSXP, kept));
  SEXP out_names = named ? Rf_allocVector(STRSXP, kept) : R_NilValue;
  PROTECT(out_names);
  R_xlen_t k = 0;
  in_slices(n, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t j = lo; j < hi; ++j) {
      SEXP s = string_at(x, array, j, n);
      if (is_empty(s)) {
        continue;
      }
      SET_STRING_ELT(out, k, s);
      if (named) {
        SET_STRING_ELT(out_names, k, STRING_ELT(names, j));
      }
      ++k;
    }
    return true;
  });
  if (named) {
    Rf_setAttrib(out, R_NamesSymbol, out_names);
  }
  UNPROTECT(2);
  return out;
}

}  // namespace

Rcpp::List StrListRemoveEmpties(Rcpp::List x) {
  R_xlen_t n = x.size();
  SEXP x_ = x;
  // A new list with the input's attributes; its elements are set below, so
  // the input's elements are never copied.
  Rcpp::List out(r_safe([&] {
    SEXP list = PROTECT(Rf_allocVector(VECSXP, n));
    SHALLOW_DUPLICATE_ATTRIB(list, x_);
    UNPROTECT(1);
    return list;
  }));
  SEXP out_ = out;
  bool removed = false;
  for_each_character(x, [&](R_xlen_t i, SEXP elt) {
    SEXP kept = remove_empties(elt);
    removed = removed || kept != elt;
    SET_VECTOR_ELT(out_, i, kept);
  });
  // Columns of different lengths are no data frame: what comes back then is
  // the plain list of the columns.
  if (removed && Rf_inherits(x_, "data.frame")) {
    r_safe([&] {
      Rf_setAttrib(out_, R_ClassSymbol, R_NilValue);
      Rf_setAttrib(out_, R_RowNamesSymbol, R_NilValue);
    });
  }
  return out;
}
