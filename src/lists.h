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

// Where an operation puts the vector it answers with, so that the call
// holds it before it is filled: the call's result, or element `i` of the
// result list `list`, which the call holds.
struct destination {
  const holds& h;
  SEXP list = nullptr;
  R_xlen_t i = 0;
  SEXP put(SEXP v) const {
    if (list == nullptr) {
      return h.set(holds::result, v);
    }
    SET_VECTOR_ELT(list, i, v);
    return v;
  }
};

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

// Walks `N` lists of one length (one or two), position by position. The
// elements of a position are held by the call (in slots elt1, elt2) before
// anything else happens at that position: R code that runs while they are
// read (a conversion's method, an interrupt's handler, a finalizer) may
// take them out of their lists. Elements that are not character vectors
// are converted from the last list to the first; `step(i, elts, converted)`
// is then given the character vectors, and whether any was converted.
template <int N, typename Step>
void walk_characters(const SEXP (&lists)[N], const holds& h, Step&& step) {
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

}  // namespace tarnbeck

#endif
