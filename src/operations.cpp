#include "operations.h"

#include "convert.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

using namespace tarnbeck;

namespace {

// Allocations in this file happen inside r_safe(), so that running out of
// memory (or hitting R's vector limit) unwinds the C++ frames above cleanly.

SEXP new_vector(SEXPTYPE type, R_xlen_t n) {
  return r_safe([&] { return Rf_allocVector(type, n); });
}

// A new list of `n` NA answers, for inputs whose lengths do not match.
Rcpp::List na_answers(R_xlen_t n) {
  Rcpp::List out(new_vector(VECSXP, n));
  SEXP out_ = out;
  r_safe([&] {
    for (R_xlen_t i = 0; i < n; ++i) {
      SET_VECTOR_ELT(out_, i, na_answer());
    }
  });
  return out;
}

// ---- Reading long vectors ---------------------------------------------------------
// Long vectors of strings are bound by memory latency: every string is a
// separate R object. The loops below read each one once and ask for the one
// `ahead` places on while they work.

// The elements of `x` as an array, or nullptr for ALTREP vectors, whose data
// pointer would make R expand them; those are read with STRING_ELT().
const SEXP* string_array(SEXP x) {
  return ALTREP(x) ? nullptr : STRING_PTR_RO(x);
}

inline SEXP string_at(SEXP x, const SEXP* array, R_xlen_t i, R_xlen_t n) {
  if (array == nullptr) {
    return STRING_ELT(x, i);
  }
  if (i + ahead < n) {
    __builtin_prefetch(array[i + ahead]);
  }
  return array[i];
}

// ---- Walking lists ------------------------------------------------------------------
// The list operations visit their elements in order, read as character
// vectors. A run of elements that already are character vectors is visited
// inside one r_safe() region; an element that needs converting is converted
// outside it, kept alive by a handle, and visited on its own. `step(i, ...)`
// may allocate, and must keep no object with a destructor alive.

template <typename Step>
void for_each_character(SEXP list, Step&& step) {
  R_xlen_t n = XLENGTH(list);
  Rcpp::RObject hold;
  R_xlen_t i = 0;
  while (i < n) {
    r_safe([&] {
      for (; i < n; ++i) {
        prefetch_elt(list, i, n);
        SEXP elt = VECTOR_ELT(list, i);
        if (TYPEOF(elt) != STRSXP) {
          return;
        }
        step(i, elt);
      }
    });
    if (i < n) {
      SEXP elt = character_elt(list, i, hold);
      r_safe([&] { step(i, elt); });
      ++i;
    }
  }
}

// The same over two lists of one length, position by position; at each
// position the element of `second` is converted before that of `first`.
template <typename Step>
void for_each_character_pair(SEXP first, SEXP second, Step&& step) {
  R_xlen_t n = XLENGTH(first);
  Rcpp::RObject hold1, hold2;
  R_xlen_t i = 0;
  while (i < n) {
    r_safe([&] {
      for (; i < n; ++i) {
        prefetch_elt(first, i, n);
        prefetch_elt(second, i, n);
        SEXP a = VECTOR_ELT(first, i), b = VECTOR_ELT(second, i);
        if (TYPEOF(a) != STRSXP || TYPEOF(b) != STRSXP) {
          return;
        }
        step(i, a, b);
      }
    });
    if (i < n) {
      SEXP b = character_elt(second, i, hold2);
      SEXP a = character_elt(first, i, hold1);
      r_safe([&] { step(i, a, b); });
      ++i;
    }
  }
}

// ---- Collapsing ---------------------------------------------------------------

// Joins the strings of `x` into `out` with `sep` between neighbours: one pass
// that reads every string once into `pieces` and sizes `out`, and one that
// copies the bytes. An empty `x` gives "". Every joined text becomes an R
// string, so one longer than R allows is refused before it is built.
void join_into(SEXP x, const std::string& sep, std::string& out, std::vector<text>& pieces) {
  R_xlen_t n = XLENGTH(x);
  if (n == 0) {
    out.clear();
    return;
  }
  std::size_t gaps = static_cast<std::size_t>(n - 1);
  if (!sep.empty() && gaps > SIZE_MAX / 2 / sep.size()) {
    check_string_size(SIZE_MAX);
  }
  pieces.resize(static_cast<std::size_t>(n));
  const SEXP* array = string_array(x);
  std::size_t size = sep.size() * gaps;
  for (R_xlen_t i = 0; i < n; ++i) {
    pieces[i] = string_text(string_at(x, array, i, n));
    size += pieces[i].size;
  }
  check_string_size(size);

  out.resize(size);
  char* dest = &out[0];
  std::memcpy(dest, pieces[0].data, pieces[0].size);
  dest += pieces[0].size;
  for (R_xlen_t i = 1; i < n; ++i) {
    std::memcpy(dest, sep.data(), sep.size());
    dest += sep.size();
    std::memcpy(dest, pieces[i].data, pieces[i].size);
    dest += pieces[i].size;
  }
}

// ---- Interleaving ---------------------------------------------------------------

// The alternation of `first` and `second`, the longer (or `first`) leading;
// the NA answer when their lengths differ by two or more. Allocates.
SEXP interleave(SEXP first, SEXP second) {
  R_xlen_t n1 = XLENGTH(first), n2 = XLENGTH(second);
  if (n1 - n2 > 1 || n2 - n1 > 1) {
    return na_answer();
  }
  SEXP lead = n1 < n2 ? second : first;
  SEXP trail = n1 < n2 ? first : second;
  R_xlen_t n_lead = n1 < n2 ? n2 : n1;
  R_xlen_t n_trail = n1 < n2 ? n1 : n2;
  const SEXP* lead_array = string_array(lead);
  const SEXP* trail_array = string_array(trail);

  SEXP out = Rf_allocVector(STRSXP, n1 + n2);
  for (R_xlen_t j = 0; j < n_trail; ++j) {
    SET_STRING_ELT(out, 2 * j, string_at(lead, lead_array, j, n_lead));
    SET_STRING_ELT(out, 2 * j + 1, string_at(trail, trail_array, j, n_trail));
  }
  if (n_lead > n_trail) {
    SET_STRING_ELT(out, n1 + n2 - 1, string_at(lead, lead_array, n_trail, n_lead));
  }
  return out;
}

// ---- Interleave correction ----------------------------------------------------

// Whether `lead` and `trail` in alternation, `lead` first, joined with
// nothing between them, are byte for byte `target`. Compares piece by piece
// instead of building the joined text.
bool spells(text target, SEXP lead, SEXP trail) {
  R_xlen_t n_lead = XLENGTH(lead), n_trail = XLENGTH(trail);
  const SEXP* lead_array = string_array(lead);
  const SEXP* trail_array = string_array(trail);
  std::size_t pos = 0;
  auto next = [&](SEXP piece) {
    text p = string_text(piece);
    if (p.size > target.size - pos || std::memcmp(target.data + pos, p.data, p.size) != 0) {
      return false;
    }
    pos += p.size;
    return true;
  };
  for (R_xlen_t j = 0; j < n_lead; ++j) {
    if (!next(string_at(lead, lead_array, j, n_lead))) {
      return false;
    }
    if (j < n_trail && !next(string_at(trail, trail_array, j, n_trail))) {
      return false;
    }
  }
  return pos == target.size;
}

// `second` when `first` is empty, `first` when `second` is, else the
// interleaving order that spells `target` (first-led before second-led) or
// the NA answer. Allocates.
SEXP correct(text target, SEXP first, SEXP second) {
  R_xlen_t n1 = XLENGTH(first), n2 = XLENGTH(second);
  if (n1 == 0) {
    return second;
  }
  if (n2 == 0) {
    return first;
  }
  if (n1 - n2 > 1 || n2 - n1 > 1) {
    return na_answer();
  }
  // With unequal lengths both orders give the same sequence, longer first.
  SEXP lead = n1 < n2 ? second : first;
  SEXP trail = n1 < n2 ? first : second;
  if (spells(target, lead, trail)) {
    return interleave(first, second);
  }
  if (n1 == n2 && spells(target, second, first)) {
    return interleave(second, first);
  }
  return na_answer();
}

// ---- N-th element extraction ----------------------------------------------------

// The 0-based index that position `n` selects in a vector of length `m`, or
// -1 when it selects nothing. NA_INTEGER selects nothing, however long the
// vector.
R_xlen_t nth_index(R_xlen_t m, int n) {
  if (n == NA_INTEGER) {
    return -1;
  }
  R_xlen_t k = n >= 0 ? n : m + n + 1;
  return (k >= 1 && k <= m) ? k - 1 : -1;
}

// Element `i` of `x` as read by `read`. An ALTREP vector may compute its
// elements with R code, so those are read where an R error cannot skip a
// destructor.
template <typename T, typename Read>
T element(SEXP x, R_xlen_t i, Read read) {
  if (!ALTREP(x)) {
    return read(x, i);
  }
  T value{};
  r_safe([&] { value = read(x, i); });
  return value;
}

double nth_double(SEXP x, int n, Rcpp::RObject& hold) {
  switch (TYPEOF(x)) {
    case REALSXP: {
      R_xlen_t i = nth_index(XLENGTH(x), n);
      return i < 0 ? NA_REAL : element<double>(x, i, REAL_ELT);
    }
    // Integers and logicals read as R's coercion to double would give them,
    // without allocating the coerced vector.
    case INTSXP: {
      R_xlen_t i = nth_index(XLENGTH(x), n);
      int v = i < 0 ? NA_INTEGER : element<int>(x, i, INTEGER_ELT);
      return v == NA_INTEGER ? NA_REAL : v;
    }
    case LGLSXP: {
      R_xlen_t i = nth_index(XLENGTH(x), n);
      int v = i < 0 ? NA_LOGICAL : element<int>(x, i, LOGICAL_ELT);
      return v == NA_LOGICAL ? NA_REAL : v;
    }
    default: {
      hold = as_numeric_vector(x);
      SEXP v = hold;
      R_xlen_t i = nth_index(XLENGTH(v), n);
      return i < 0 ? NA_REAL : element<double>(v, i, REAL_ELT);
    }
  }
}

// ---- Empty-string removal --------------------------------------------------------

// R makes most empty strings the one R_BlankString: compare with it before
// asking for the length.
inline bool is_empty(SEXP s) {
  return s == R_BlankString || LENGTH(s) == 0;
}

// `x` without its empty strings: `x` itself when it has none, else a new
// vector of the other strings (and their names) in order. Allocates.
SEXP remove_empties(SEXP x) {
  R_xlen_t n = XLENGTH(x);
  const SEXP* array = string_array(x);
  R_xlen_t empties = 0;
  for (R_xlen_t j = 0; j < n; ++j) {
    empties += is_empty(string_at(x, array, j, n));
  }
  if (empties == 0) {
    return x;
  }
  R_xlen_t kept = n - empties;
  SEXP names = Rf_getAttrib(x, R_NamesSymbol);
  bool named = names != R_NilValue;

  SEXP out = PROTECT(Rf_allocVector(STRSXP, kept));
  SEXP out_names = named ? Rf_allocVector(STRSXP, kept) : R_NilValue;
  PROTECT(out_names);
  for (R_xlen_t j = 0, k = 0; j < n; ++j) {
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
  if (named) {
    Rf_setAttrib(out, R_NamesSymbol, out_names);
  }
  UNPROTECT(2);
  return out;
}

}  // namespace

// ---- Operations ------------------------------------------------------------------

std::string PasteCollapse(Rcpp::CharacterVector x, std::string sep) {
  std::string out;
  std::vector<text> pieces;
  SEXP x_ = x;
  r_safe([&] { join_into(x_, sep, out, pieces); });
  return out;
}

Rcpp::CharacterVector PasteCollapseListElems(Rcpp::List x, std::string sep) {
  R_xlen_t n = x.size();
  Rcpp::CharacterVector out(new_vector(STRSXP, n));
  SEXP out_ = out;
  std::string joined;
  std::vector<text> pieces;
  for_each_character(x, [&](R_xlen_t i, SEXP elt) {
    join_into(elt, sep, joined, pieces);
    SET_STRING_ELT(out_, i, new_string(joined.data(), joined.size()));
  });
  return out;
}

Rcpp::CharacterVector InterleaveStrings(Rcpp::CharacterVector first, Rcpp::CharacterVector second) {
  SEXP first_ = first, second_ = second;
  return Rcpp::CharacterVector(r_safe([&] { return interleave(first_, second_); }));
}

Rcpp::List InterleaveStringList(Rcpp::List first, Rcpp::List second) {
  R_xlen_t n = first.size();
  if (second.size() != n) {
    return na_answers(n);
  }
  Rcpp::List out(new_vector(VECSXP, n));
  SEXP out_ = out;
  for_each_character_pair(first, second, [&](R_xlen_t i, SEXP a, SEXP b) {
    SET_VECTOR_ELT(out_, i, interleave(a, b));
  });
  return out;
}

Rcpp::CharacterVector CorrectInterleave0(std::string target, Rcpp::CharacterVector first,
                                         Rcpp::CharacterVector second) {
  SEXP first_ = first, second_ = second;
  text t{target.data(), target.size()};
  return Rcpp::CharacterVector(r_safe([&] { return correct(t, first_, second_); }));
}

Rcpp::List CorrectInterleave(Rcpp::CharacterVector targets, Rcpp::List first, Rcpp::List second) {
  R_xlen_t n = targets.size();
  if (first.size() != n || second.size() != n) {
    return na_answers(n);
  }
  Rcpp::List out(new_vector(VECSXP, n));
  SEXP targets_ = targets, out_ = out;
  for_each_character_pair(first, second, [&](R_xlen_t i, SEXP a, SEXP b) {
    text t = string_text(STRING_ELT(targets_, i));
    SET_VECTOR_ELT(out_, i, correct(t, a, b));
  });
  return out;
}

Rcpp::NumericVector NumListElemsNthElem(Rcpp::List x, int n) {
  R_xlen_t len = x.size();
  Rcpp::NumericVector out(new_vector(REALSXP, len));
  SEXP x_ = x;
  double* values = REAL(out);
  Rcpp::RObject hold;
  for (R_xlen_t i = 0; i < len; ++i) {
    prefetch_elt(x_, i, len);
    values[i] = nth_double(VECTOR_ELT(x_, i), n, hold);
  }
  return out;
}

Rcpp::CharacterVector CharListElemsNthElem(Rcpp::List x, int n) {
  R_xlen_t len = x.size();
  Rcpp::CharacterVector out(new_vector(STRSXP, len));
  SEXP out_ = out;
  for_each_character(x, [&](R_xlen_t i, SEXP elt) {
    R_xlen_t j = nth_index(XLENGTH(elt), n);
    SET_STRING_ELT(out_, i, j < 0 ? NA_STRING : STRING_ELT(elt, j));
  });
  return out;
}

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
  for_each_character(x, [&](R_xlen_t i, SEXP elt) { SET_VECTOR_ELT(out_, i, remove_empties(elt)); });
  return out;
}
