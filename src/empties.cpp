// Empty-string removal: every character vector of a list without its
// strings of length zero.

#include "base_functions.h"
#include "interrupts.h"
#include "lists.h"
#include "operations.h"
#include "run.h"
#include "strings.h"

using namespace tarnbeck;

namespace {

// R makes most empty strings the one R_BlankString: compare with it before
// asking for the length.
inline bool r_str_is_empty(SEXP s) { return s == R_BlankString || LENGTH(s) == 0; }

// The index of the first empty string of `x` (of length `n`, elements
// `array`), or `n` when it has none. This and note_kept() are inlined by
// force: as calls of their own, GCC 12 compiles removal from one long
// vector some 15 % slower.
inline __attribute__((always_inline)) R_xlen_t first_empty(SEXP x, const SEXP* array, R_xlen_t n) {
  R_xlen_t first = n;
  in_slices("removal: the first empty string", n, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t j = lo; j < hi; ++j) {
      if (r_str_is_empty(r_chr_at(x, array, j, n))) {
        first = j;
        return false;
      }
    }
    return true;
  });
  return first;
}

// Notes in `kept` the indices of the strings of `x` after `first` that are
// not empty. Slice by slice, the strings that are not R's blank one first,
// then those of them of some length, while the slice is in the caches: two
// loops without a branch on the strings, asking for them ahead along a long
// vector. A vector without its strings at hand gives them one by one.
inline __attribute__((always_inline)) void note_kept(SEXP x, const SEXP* array, R_xlen_t n,
                                                     R_xlen_t first, kept_index& kept) {
  R_xlen_t rest = n - first - 1;
  kept.start(rest);
  R_xlen_t ahead_until = n >= long_vector ? n - prefetch_along : 0;
  SEXP blank = R_BlankString;
  in_slices("removal: noting the strings kept", rest, [&](R_xlen_t lo, R_xlen_t hi) {
    if (array == nullptr) {
      kept.note_if(first + 1 + lo, first + 1 + hi,
                   [&](R_xlen_t j) { return !r_str_is_empty(STRING_ELT(x, j)); });
      return true;
    }
    R_xlen_t from = kept.size();
    kept.note_if(first + 1 + lo, first + 1 + hi, [&](R_xlen_t j) {
      if (j < ahead_until) {
        prefetch_object(array, j + prefetch_along);
      }
      return array[j] != blank;
    });
    kept.filter_from(from, [&](R_xlen_t j) { return LENGTH(array[j]) != 0; });
    return true;
  });
}

// `x` without its empty strings, put at `to`: `x` itself when it has none,
// else a new vector of the other strings (and their names) in order.
// first_empty() and note_kept() read each string once to find the strings
// kept, and the result is built from them. The caller holds `x`.
SEXP remove_empties(SEXP x, kept_index& kept, const destination& to) {
  const holds& h = to.h;
  R_xlen_t n = XLENGTH(x);
  const SEXP* array = r_elements(x);
  R_xlen_t first = first_empty(x, array, n);
  if (first == n) {
    return to.put(x);
  }
  note_kept(x, array, n, first, kept);
  R_xlen_t size = first + kept.size();
  SEXP names = Rf_getAttrib(x, R_NamesSymbol);
  bool named = names != R_NilValue;
  if (named) {
    h.set(holds::elt_names, names);
  }
  SEXP out = to.put(Rf_allocVector(STRSXP, size));
  SEXP out_names = named ? h.set(holds::out_names, Rf_allocVector(STRSXP, size)) : R_NilValue;
  for_each_checked("removal: the strings before the first empty one", 0, first, [&](R_xlen_t j) {
    SET_STRING_ELT(out, j, r_chr_at(x, array, j, n));
    if (named) {
      SET_STRING_ELT(out_names, j, STRING_ELT(names, j));
    }
  });
  for_each_checked("removal: the strings kept", 0, kept.size(), [&](R_xlen_t k) {
    R_xlen_t j = kept[k];
    // The strings kept are sparse in a long vector: their places in it
    // are asked for ahead.
    if (array != nullptr && n >= long_vector && k + prefetch_along < kept.size()) {
      __builtin_prefetch(array + kept[k + prefetch_along]);
    }
    SET_STRING_ELT(out, first + k, array != nullptr ? array[j] : STRING_ELT(x, j));
    if (named) {
      SET_STRING_ELT(out_names, first + k, STRING_ELT(names, j));
    }
  });
  if (named) {
    Rf_setAttrib(out, R_NamesSymbol, out_names);
  }
  return out;
}

// Whether `x` is a data frame, as R's is.data.frame() says: an S4 class may
// extend "data.frame" without naming it in its class attribute.
bool is_data_frame(SEXP x, const holds& h) {
  if (Rf_inherits(x, "data.frame")) {
    return true;
  }
  if (!Rf_isS4(x)) {
    return false;
  }
  SEXP call = h.set(holds::call, Rf_lang2(base.is_data_frame, x));
  return Rf_asLogical(r_eval("removal: is.data.frame()", call)) == TRUE;
}

}  // namespace

SEXP StrListRemoveEmpties(SEXP x, kept_index& buffer, const holds& h) {
  R_xlen_t n = XLENGTH(x);
  // The names as they are now, when the elements are read: R code run
  // during the walk may change the list's names in place (data.table's
  // set() drops a column and its name so).
  SEXP names = Rf_getAttrib(x, R_NamesSymbol);
  if (names != R_NilValue) {
    names = h.set(holds::names, Rf_duplicate(names));
  }
  SEXP out = h.set(holds::result, Rf_allocVector(VECSXP, n));
  bool changed = false, removed = false;
  walk_characters<1>({x}, h, [&](R_xlen_t i, const SEXP* elts, bool converted) {
    SEXP elt = elts[0];
    SEXP cleaned = remove_empties(elt, buffer, destination{h, out, i});
    removed = removed || cleaned != elt;
    // A converted element is a change too.
    changed = changed || converted || cleaned != elt;
  });
  // Nothing to change: the input itself, so that nothing a class keeps
  // about the object (a data.table's self-reference) goes stale.
  if (!changed) {
    return x;
  }
  // A data frame whose columns lost strings is a data frame no more (their
  // lengths may now differ), and what data-frame classes keep about the
  // frame no longer holds: the plain list of the columns, with their names.
  if (!(removed && is_data_frame(x, h))) {
    SHALLOW_DUPLICATE_ATTRIB(out, x);
  }
  Rf_setAttrib(out, R_NamesSymbol, names);
  return out;
}
