// Walking lists whose elements are read as character vectors, and the
// results the list operations share.
#ifndef TARNBECK_LISTS_H
#define TARNBECK_LISTS_H

#include <Rcpp.h>

#include "convert.h"
#include "interrupts.h"
#include "region.h"
#include "strings.h"

namespace tarnbeck {

// A new R vector, allocated where running out of memory cannot skip a
// destructor.
inline SEXP new_vector(SEXPTYPE type, R_xlen_t n) {
  return r_safe([&] { return Rf_allocVector(type, n); });
}

// A new list of `n` NA answers, for inputs whose lengths do not match.
inline Rcpp::List na_answers(R_xlen_t n) {
  Rcpp::List out(new_vector(VECSXP, n));
  SEXP out_sexp = out;
  r_safe([&] {
    in_slices(n, [&](R_xlen_t lo, R_xlen_t hi) {
      for (R_xlen_t i = lo; i < hi; ++i) {
        SET_VECTOR_ELT(out_sexp, i, na_answer());
      }
      return true;
    });
  });
  return out;
}

// The elements of a list, read through its data pointer unless it is an
// ALTREP list, whose elements R's VECTOR_ELT() computes, perhaps with R
// code. Made with list_view::of(); nothing in it needs destroying.
class list_view {
 public:
  static list_view of(SEXP list) {
    list_view view;
    r_safe([&] {
      view.list_ = list;
      view.array_ = ALTREP(list) ? nullptr : static_cast<const SEXP*>(DATAPTR_RO(list));
      view.n_ = XLENGTH(list);
    });
    return view;
  }
  R_xlen_t size() const { return n_; }
  // The element array, or nullptr for an ALTREP list.
  const SEXP* data() const { return array_; }
  // Element `i`; an element of an ALTREP list is read inside a region.
  SEXP operator[](R_xlen_t i) const {
    if (array_ != nullptr) {
      return array_[i];
    }
    assert_in_region();
    return VECTOR_ELT(list_, i);
  }
  // Asks for the element `ahead` places on.
  void prefetch(R_xlen_t i) const {
    if (array_ != nullptr && i + ahead < n_) {
      prefetch_vector(array_, i + ahead);
    }
  }

 private:
  list_view() = default;
  SEXP list_ = R_NilValue;
  const SEXP* array_ = nullptr;
  R_xlen_t n_ = 0;
};

// Visits the elements of `list` in order, read as character vectors. A run
// of elements that already are character vectors is visited inside one
// region; an element that needs converting is converted outside it and
// visited on its own. `step(i, elt)` runs inside a region: it may allocate,
// and must keep no object with a destructor alive.
template <typename Step>
void for_each_character(SEXP list, Step&& step) {
  list_view elts = list_view::of(list);
  R_xlen_t n = elts.size();
  Rcpp::RObject keep, made;
  R_xlen_t i = 0;
  while (i < n) {
    SEXP other = R_NilValue;
    r_safe([&] {
      for (; i < n; ++i) {
        elts.prefetch(i);
        SEXP elt = elts[i];
        if (TYPEOF(elt) != STRSXP) {
          other = elt;
          return;
        }
        step(i, elt);
        count_work(1);
      }
    });
    if (i < n) {
      // An element of an ALTREP list may belong to no one else.
      if (elts.data() == nullptr) {
        keep = other;
      }
      SEXP elt = character_from_sexp(other, made);
      r_safe([&] { step(i, elt); });
      ++i;
    }
  }
}

// The same over two lists of one length, position by position; at each
// position the element of `y` is converted before that of `x`.
template <typename Step>
void for_each_character_pair(SEXP x, SEXP y, Step&& step) {
  list_view xs = list_view::of(x), ys = list_view::of(y);
  R_xlen_t n = xs.size();
  Rcpp::RObject keep_x, keep_y, made_x, made_y;
  R_xlen_t i = 0;
  while (i < n) {
    SEXP other_x = R_NilValue, other_y = R_NilValue;
    r_safe([&] {
      for (; i < n; ++i) {
        xs.prefetch(i);
        ys.prefetch(i);
        SEXP a = xs[i], b = ys[i];
        if (TYPEOF(a) != STRSXP || TYPEOF(b) != STRSXP) {
          other_x = a;
          other_y = b;
          return;
        }
        step(i, a, b);
        count_work(1);
      }
    });
    if (i < n) {
      // Elements of an ALTREP list may belong to no one else.
      if (ys.data() == nullptr) {
        keep_y = other_y;
      }
      if (xs.data() == nullptr) {
        keep_x = other_x;
      }
      SEXP b = character_from_sexp(other_y, made_y);
      SEXP a = character_from_sexp(other_x, made_x);
      r_safe([&] { step(i, a, b); });
      ++i;
    }
  }
}

}  // namespace tarnbeck

#endif
