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
  // An empty view, to be assigned one made with of().
  list_view() = default;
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
  // Element `i`, held in slot `slot` of the list `holder` when the list is
  // an ALTREP one: computed for this read, it may have no other owner.
  // Inside a region.
  SEXP held(R_xlen_t i, SEXP holder, R_xlen_t slot) const {
    if (array_ != nullptr) {
      return array_[i];
    }
    assert_in_region();
    SEXP elt = VECTOR_ELT(list_, i);
    SET_VECTOR_ELT(holder, slot, elt);
    return elt;
  }
  // Asks for the element `prefetch_ahead` places on.
  void prefetch(R_xlen_t i) const {
    if (array_ != nullptr && i + prefetch_ahead < n_) {
      prefetch_vector(array_, i + prefetch_ahead);
    }
  }

 private:
  SEXP list_ = R_NilValue;
  const SEXP* array_ = nullptr;
  R_xlen_t n_ = 0;
};

namespace detail {

// The walk of for_each_character() over `N` lists of one length, position
// by position. At a position where an element is not a character vector,
// the elements there are converted from the last list to the first, each
// held (with what its conversion made) until the step has run: R code run
// by one conversion may drop another list's element from its list, or an
// ALTREP list may have computed it for this read alone.
template <int N, typename Step>
void for_each_character_n(const SEXP (&lists)[N], Step&& step) {
  list_view views[N] = {list_view::of(lists[0])};
  for (int k = 1; k < N; ++k) {
    views[k] = list_view::of(lists[k]);
  }
  R_xlen_t n = views[0].size();
  // The elements of the position being read, held without an Rcpp handle
  // for each, which would cost the common path.
  Rcpp::RObject keep(new_vector(VECSXP, N));
  SEXP kept = keep;
  Rcpp::RObject made[N];
  SEXP elts[N];
  R_xlen_t i = 0;
  while (i < n) {
    bool plain = true;
    r_safe([&] {
      for (; i < n; ++i) {
        for (int k = 0; k < N; ++k) {
          views[k].prefetch(i);
          elts[k] = views[k].held(i, kept, k);
          plain = plain && TYPEOF(elts[k]) == STRSXP;
        }
        if (!plain) {
          for (int k = 0; k < N; ++k) {
            SET_VECTOR_ELT(kept, k, elts[k]);
          }
          return;
        }
        step(i, static_cast<const SEXP*>(elts));
        count_work(1);
      }
    });
    if (i < n) {
      for (int k = N - 1; k >= 0; --k) {
        elts[k] = r_chr_from_sexp(elts[k], made[k]);
      }
      r_safe([&] { step(i, static_cast<const SEXP*>(elts)); });
      ++i;
    }
  }
}

}  // namespace detail

// Visits the elements of `list` in order, read as character vectors. A run
// of elements that already are character vectors is visited inside one
// region; an element that needs converting is converted outside it and
// visited on its own. `step(i, elt)` runs inside a region: it may allocate,
// and must keep no object with a destructor alive.
template <typename Step>
void for_each_character(SEXP list, Step&& step) {
  const SEXP lists[1] = {list};
  detail::for_each_character_n(lists, [&](R_xlen_t i, const SEXP* elts) { step(i, elts[0]); });
}

// The same over two lists of one length, position by position; at each
// position the element of `y` is converted before that of `x`.
template <typename Step>
void for_each_character_pair(SEXP x, SEXP y, Step&& step) {
  const SEXP lists[2] = {x, y};
  detail::for_each_character_n(lists,
                               [&](R_xlen_t i, const SEXP* elts) { step(i, elts[0], elts[1]); });
}

}  // namespace tarnbeck

#endif
