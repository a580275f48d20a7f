// Walking lists whose elements are read as character vectors, and the
// results the list operations share.
#ifndef TARNBECK_LISTS_H
#define TARNBECK_LISTS_H

#include <Rcpp.h>

#include "convert.h"
#include "r_call.h"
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
  SEXP out_ = out;
  r_safe([&] {
    in_slices(n, [&](R_xlen_t lo, R_xlen_t hi) {
      for (R_xlen_t i = lo; i < hi; ++i) {
        SET_VECTOR_ELT(out_, i, na_answer());
      }
      return true;
    });
  });
  return out;
}

// The elements of a list, read through its data pointer unless it is an
// ALTREP list; `prefetch(i)` asks for the element `ahead` places on.
class list_view {
 public:
  explicit list_view(SEXP list)
      : list_(list),
        array_(ALTREP(list) ? nullptr : static_cast<const SEXP*>(DATAPTR_RO(list))),
        n_(XLENGTH(list)) {}
  R_xlen_t size() const { return n_; }
  // The element array, or nullptr for an ALTREP list.
  const SEXP* data() const { return array_; }
  SEXP operator[](R_xlen_t i) const { return array_ != nullptr ? array_[i] : VECTOR_ELT(list_, i); }
  void prefetch(R_xlen_t i) const {
    if (array_ != nullptr && i + ahead < n_) {
      prefetch_vector(array_, i + ahead);
    }
  }

 private:
  SEXP list_;
  const SEXP* array_;
  R_xlen_t n_;
};

// Visits the elements of `list` in order, read as character vectors. A run
// of elements that already are character vectors is visited inside one
// region; an element that needs converting is converted outside it and
// visited on its own. `step(i, elt)` runs inside a region: it may allocate,
// and must keep no object with a destructor alive.
template <typename Step>
void for_each_character(SEXP list, Step&& step) {
  list_view elts(list);
  R_xlen_t n = elts.size();
  Rcpp::RObject hold;
  R_xlen_t i = 0;
  while (i < n) {
    r_safe([&] {
      for (; i < n; ++i) {
        elts.prefetch(i);
        SEXP elt = elts[i];
        if (TYPEOF(elt) != STRSXP) {
          return;
        }
        step(i, elt);
        did_work(1);
      }
    });
    if (i < n) {
      SEXP elt = as_character_vector(elts[i], hold);
      r_safe([&] { step(i, elt); });
      ++i;
    }
  }
}

// The same over two lists of one length, position by position; at each
// position the element of `y` is converted before that of `x`.
template <typename Step>
void for_each_character_pair(SEXP x, SEXP y, Step&& step) {
  list_view xs(x), ys(y);
  R_xlen_t n = xs.size();
  Rcpp::RObject hold_x, hold_y;
  R_xlen_t i = 0;
  while (i < n) {
    r_safe([&] {
      for (; i < n; ++i) {
        xs.prefetch(i);
        ys.prefetch(i);
        SEXP a = xs[i], b = ys[i];
        if (TYPEOF(a) != STRSXP || TYPEOF(b) != STRSXP) {
          return;
        }
        step(i, a, b);
        did_work(1);
      }
    });
    if (i < n) {
      SEXP b = as_character_vector(ys[i], hold_y);
      SEXP a = as_character_vector(xs[i], hold_x);
      r_safe([&] { step(i, a, b); });
      ++i;
    }
  }
}

}  // namespace tarnbeck

#endif
