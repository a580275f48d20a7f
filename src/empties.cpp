// Empty-string removal: every character vector of a list without its
// strings of length zero.

#include <cstring>
#include <memory>

#include "base_functions.h"
#include "interrupts.h"
#include "lists.h"
#include "operations.h"
#include "region.h"
#include "strings.h"

using namespace tarnbeck;

namespace {

// R makes most empty strings the one R_BlankString: compare with it before
// asking for the length.
inline bool r_str_is_empty(SEXP s) { return s == R_BlankString || LENGTH(s) == 0; }

// The indices of the strings kept, noted as they are found: one buffer
// for the whole call, reused from element to element. It lives in the
// operation's frame, outside every region: R never jumps over it, and
// however the call ends (an interrupt or an error goes on from its region
// as a C++ exception) its destructor frees it, so that a buffer made for a
// huge vector never outlives its call. A routine run by R code within this
// one has a call, and so a buffer, of its own.
class kept_index {
 public:
  // Room for `n` indices, the most an element can note, and none noted.
  // Room is only touched where it is written. May throw std::bad_alloc.
  void clear(R_xlen_t n) {
    size_ = 0;
    if (n > room_) {
      R_xlen_t room = n > first_room ? n : first_room;
      at_.reset();
      at_.reset(new R_xlen_t[static_cast<std::size_t>(room)]);
      room_ = room;
    }
  }
  void push(R_xlen_t j) { at_[size_++] = j; }
  R_xlen_t size() const { return size_; }
  R_xlen_t operator[](R_xlen_t k) const { return at_[k]; }

 private:
  static constexpr R_xlen_t first_room = 1024;

  std::unique_ptr<R_xlen_t[]> at_;
  R_xlen_t size_ = 0;
  R_xlen_t room_ = 0;
};

// `x` without its empty strings: `x` itself when it has none, else a new
// vector of the other strings (and their names) in order. One read of each
// string: the walk looks for the first empty string, notes the indices
// of the strings kept after it in `kept`, and then builds the result from
// them. Runs inside a region.
SEXP remove_empties(SEXP x, kept_index& kept) {
  assert_in_region();
  R_xlen_t n = XLENGTH(x);
  const SEXP* array = r_chr_array(x);
  R_xlen_t first = n;
  in_slices(n, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t j = lo; j < hi; ++j) {
      if (r_str_is_empty(r_chr_at(x, array, j, n))) {
        first = j;
        return false;
      }
    }
    return true;
  });
  if (first == n) {
    return x;
  }
  R_xlen_t rest = n - first - 1;
  kept.clear(rest);
  in_slices(rest, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t j = first + 1 + lo; j < first + 1 + hi; ++j) {
      if (!r_str_is_empty(r_chr_at(x, array, j, n))) {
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
      SET_STRING_ELT(out, j, r_chr_at(x, array, j, n));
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
  return out;
}

// Whether `x` is a data frame, as R's is.data.frame() says: an S4 class may
// extend "data.frame" without naming it in its class attribute. Inside a
// region.
bool is_data_frame(SEXP x) {
  assert_in_region();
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

// `names` (the list's names when its elements were read) fitted to `n`
// elements: R code run by a conversion may have changed them in place
// (data.table's set() adds or drops a column and its name). Inside a region.
SEXP names_for(SEXP names, R_xlen_t n) {
  assert_in_region();
  if (names == R_NilValue || XLENGTH(names) == n) {
    return names;
  }
  R_xlen_t m = XLENGTH(names) < n ? XLENGTH(names) : n;
  SEXP fitted = PROTECT(Rf_allocVector(STRSXP, n));
  for (R_xlen_t j = 0; j < n; ++j) {
    SET_STRING_ELT(fitted, j, j < m ? STRING_ELT(names, j) : R_BlankString);
  }
  UNPROTECT(1);
  return fitted;
}

}  // namespace

Rcpp::List StrListRemoveEmpties(Rcpp::List x) {
  R_xlen_t n = x.size();
  SEXP x_sexp = x;
  Rcpp::RObject names = r_safe([&] { return Rf_getAttrib(x_sexp, R_NamesSymbol); });
  Rcpp::List out(new_vector(VECSXP, n));
  SEXP out_sexp = out;
  bool changed = false, removed = false;
  kept_index buffer;
  for_each_character(x_sexp, [&](R_xlen_t i, SEXP elt) {
    SEXP kept = remove_empties(elt, buffer);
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
      Rf_setAttrib(out_sexp, R_NamesSymbol, names_for(names, n));
    } else {
      SHALLOW_DUPLICATE_ATTRIB(out_sexp, x_sexp);
      Rf_setAttrib(out_sexp, R_NamesSymbol, names_for(names, n));
    }
  });
  return out;
}
