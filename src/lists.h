// Walking lists whose elements are read as character vectors, position by
// position, and the NA answers of the operations over lists.
#ifndef TARNBECK_LISTS_H
#define TARNBECK_LISTS_H

#include <Rinternals.h>

#include "convert.h"
#include "interrupts.h"
#include "run.h"
#include "strings.h"

namespace tarnbeck {

// A new character vector of length 1 holding NA_STRING, the answer of the
// operations to input they cannot serve.
inline SEXP na_answer() { return Rf_ScalarString(NA_STRING); }

// A new list of `n` NA answers, for inputs whose lengths do not match, held
// as the call's result.
inline SEXP na_answers(R_xlen_t n, const holds& h) {
  SEXP out = h.set(holds::result, Rf_allocVector(VECSXP, n));
  for_each_checked("lists: NA answers", 0, n,
                   [&](R_xlen_t i) { SET_VECTOR_ELT(out, i, na_answer()); });
  return out;
}

// Element `i` of the list `list` (elements `array` from r_elements()),
// asking for the one `prefetch_ahead` on. R code run during the walk may
// have shortened the list in place (data.table drops a column so): a
// position it no longer has reads as NULL.
inline SEXP r_list_at(SEXP list, const SEXP* array, R_xlen_t i, R_xlen_t n) {
  if (i >= XLENGTH(list)) {
    return R_NilValue;
  }
  if (array == nullptr) {
    return VECTOR_ELT(list, i);
  }
  if (i + prefetch_ahead < n) {
    prefetch_vector(array, i + prefetch_ahead);
  }
  return array[i];
}

namespace detail {

// The walk over `N` lists of one length. The elements of a position are
// held by the call (in slots elt1, elt2) before anything else happens at
// that position: R code that runs while they are read (a conversion's
// method, an interrupt's handler, a finalizer) may take them out of their
// lists. Elements that are not character vectors are converted from the
// last list to the first; `step(i, elts, converted)` is then given
// character vectors, and whether any was converted.
template <int N, typename Step>
void walk_characters_n(const SEXP (&lists)[N], const holds& h, Step&& step) {
  constexpr holds::slot slots[2] = {holds::elt1, holds::elt2};
  const SEXP* arrays[N];
  for (int k = 0; k < N; ++k) {
    arrays[k] = r_elements(lists[k]);
  }
  R_xlen_t n = XLENGTH(lists[0]);
  for (R_xlen_t i = 0; i < n; ++i) {
    SEXP elts[N];
    bool plain = true;
    for (int k = 0; k < N; ++k) {
      elts[k] = h.set(slots[k], r_list_at(lists[k], arrays[k], i, n));
      plain = plain && TYPEOF(elts[k]) == STRSXP;
    }
    if (!plain) {
      for (int k = N - 1; k >= 0; --k) {
        elts[k] = r_chr_from_sexp(elts[k], h, slots[k]);
      }
    }
    step(i, static_cast<const SEXP*>(elts), !plain);
    count_work("lists: a position", 1);
  }
}

}  // namespace detail

// Visits the elements of `list` in order, read as character vectors:
// `step(i, elt, converted)`.
template <typename Step>
void walk_characters(SEXP list, const holds& h, Step&& step) {
  const SEXP lists[1] = {list};
  detail::walk_characters_n(lists, h, [&](R_xlen_t i, const SEXP* elts, bool converted) {
    step(i, elts[0], converted);
  });
}

// The same over two lists of one length, position by position; at each
// position the element of `y` is converted before that of `x`.
template <typename Step>
void walk_character_pairs(SEXP x, SEXP y, const holds& h, Step&& step) {
  const SEXP lists[2] = {x, y};
  detail::walk_characters_n(
      lists, h, [&](R_xlen_t i, const SEXP* elts, bool) { step(i, elts[0], elts[1]); });
}

}  // namespace tarnbeck

#endif
