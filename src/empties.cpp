// Empty-string removal: every character vector of a list without its
// strings of length zero.

#include <cstring>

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

// The positions of the strings kept, noted as they are found: in a small
// array first, then in an R vector grown as needed, which R frees whether
// or not the walk ends early. Holds nothing that needs destroying, so R may
// jump over it.
class positions {
 public:
  positions() { PROTECT_WITH_INDEX(R_NilValue, &index_); }
  positions(const positions&) = delete;
  positions& operator=(const positions&) = delete;

  void push(R_xlen_t j) {
    if (size_ == room_) {
      grow();
    }
    at_[size_++] = j;
  }
  R_xlen_t size() const { return size_; }
  R_xlen_t operator[](R_xlen_t k) const { return at_[k]; }
  // Unprotects the R vector; call once, last.
  void release() { UNPROTECT(1); }

 private:
  static constexpr R_xlen_t local_size = 512;

  // Allocates: may raise an R error.
  void grow() {
    R_xlen_t room = 2 * room_;
    SEXP more = Rf_allocVector(RAWSXP, room * static_cast<R_xlen_t>(sizeof(R_xlen_t)));
    REPROTECT(more, index_);
    R_xlen_t* to = reinterpret_cast<R_xlen_t*>(RAW(more));
    std::memcpy(to, at_, static_cast<std::size_t>(size_) * sizeof(R_xlen_t));
    at_ = to;
    room_ = room;
  }

  R_xlen_t local_[local_size];
  R_xlen_t* at_ = local_;
  R_xlen_t size_ = 0;
  R_xlen_t room_ = local_size;
  PROTECT_INDEX index_;
};

// `x` without its empty strings: `x` itself when it has none, else a new
// vector of the other strings (and their names) in order. One read of each
// string: the walk looks for the first empty string, notes the positions
// of the strings kept after it, and then builds the result from them. Runs
// inside a region.
SEXP remove_empties(SEXP x) {
  R_xlen_t n = XLENGTH(x);
  const SEXP* array = string_array(x);
  R_xlen_t first = n;
  in_slices(n, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t j = lo; j < hi; ++j) {
      if (is_empty(string_at(x, array, j, n))) {
        first = j;
        return false;
      }
    }
    return true;
  });
  if (first == n) {
    return x;
  }
  positions kept;
  R_xlen_t rest = n - first - 1;
  in_slices(rest, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t j = first + 1 + lo; j < first + 1 + hi; ++j) {
      if (!is_empty(string_at(x, array, j, n))) {
        kept.push(j);
      }
    }
    return true;
  });

  R_xlen_t size = first + kept.size();
  SEXP names = Rf_getAttrib(x, R_NamesSymbol);
  bool named = names != R_NilValue;
  SEXP out = PROTECT(Rf_allocVector(STRSXP, size));
  SEXP out_names = named ? Rf_allocVector(STRSXP, size) : R_NilValue;
  PROTECT(out_names);
  in_slices(first, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t j = lo; j < hi; ++j) {
      SET_STRING_ELT(out, j, string_at(x, array, j, n));
      if (named) {
        SET_STRING_ELT(out_names, j, STRING_ELT(names, j));
      }
    }
    return true;
  });
  in_slices(kept.size(), [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t k = lo; k < hi; ++k) {
      R_xlen_t j = kept[k];
      SET_STRING_ELT(out, first + k, array != nullptr ? array[j] : STRING_ELT(x, j));
      if (named) {
        SET_STRING_ELT(out_names, first + k, STRING_ELT(names, j));
      }
    }
    return true;
  });
  if (named) {
    Rf_setAttrib(out, R_NamesSymbol, out_names);
  }
  UNPROTECT(2);
  kept.release();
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
