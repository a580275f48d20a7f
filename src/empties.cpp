// Empty-string removal: every character vector of a list without its
// strings of length zero.

#include "lists.h"
#include "operations.h"
#include "base_functions.h"
#include "interrupts.h"
#include "region.h"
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

// Whether `x` is a data frame, as R's is.data.frame() says: an S4 class may
// extend "data.frame" without naming it in its class attribute. Inside a
// region.
bool is_data_frame(SEXP x) {
  if (Rf_inherits(x, "data.frame")) {
    return true;
  }
  if (!Rf_isS4(x)) {
    return false;
  }
  SEXP call = PROTECT(Rf_lang2(base.is_data_frame, x));
  bool yes = Rf_asLogical(Rf_eval(call, R_GlobalEnv)) == TRUE;
  UNPROTECT(1);
  return yes;
}

}  // namespace

Rcpp::List StrListRemoveEmpties(Rcpp::List x) {
  R_xlen_t n = x.size();
  SEXP x_sexp = x;
  Rcpp::List out(new_vector(VECSXP, n));
  SEXP out_sexp = out;
  bool changed = false, removed = false;
  for_each_character(x_sexp, [&](R_xlen_t i, SEXP elt) {
    SEXP kept = remove_empties(elt);
    SET_VECTOR_ELT(out_sexp, i, kept);
    removed = removed || kept != elt;
    // A converted element is a change too.
    changed = changed || kept != VECTOR_ELT(x_sexp, i);
  });
  // Nothing to change: the input itself, so that nothing a class keeps
  // about the object (a data.table's self-reference) goes stale.
  if (!changed) {
    return x;
  }
  r_safe([&] {
    if (removed && is_data_frame(x_sexp)) {
      // Columns of different lengths are no data frame, and what data-frame
      // classes keep about the frame no longer holds: the plain list of the
      // columns, with their names.
      Rf_setAttrib(out_sexp, R_NamesSymbol, Rf_getAttrib(x_sexp, R_NamesSymbol));
    } else {
      SHALLOW_DUPLICATE_ATTRIB(out_sexp, x_sexp);
    }
  });
  return out;
}
