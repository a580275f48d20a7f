// N-th element extraction: the element at one position (negative positions
// counting from the end) of every numeric or character vector of a list.

#include "interrupts.h"
#include "lists.h"
#include "operations.h"
#include "run.h"
#include "strings.h"

using namespace tarnbeck;

namespace {

// Position `n` of a call, resolved against each vector's length. The
// position is stored as an offset and a mask on the length, so that resolving
// it in the walks' inner loops takes no branch on its sign (with branches,
// nth_elem_num() over 10^4 vectors took some 8 % longer).
class position {
 public:
  explicit position(int n)
      : offset_(n == NA_INTEGER ? 0
                : n >= 0        ? n
                                : R_xlen_t{n} + 1),
        from_end_(n != NA_INTEGER && n < 0 ? ~R_xlen_t{0} : 0) {}
  // The 0-based index selected in a vector of length `m`, or -1 when none
  // is. NA_INTEGER selects nothing, however long the vector.
  R_xlen_t in(R_xlen_t m) const {
    R_xlen_t k = offset_ + (m & from_end_) - 1;
    return static_cast<std::size_t>(k) < static_cast<std::size_t>(m) ? k : -1;
  }

 private:
  R_xlen_t offset_;    // n, or n + 1 counting from the end, or 0 for NA
  R_xlen_t from_end_;  // all ones when the position counts from the end
};

// Walks the elements of `list` in slices. `plain(array, i, end)` handles
// the elements from `i` on while they take the common path, reading each
// element's one value from its data, with nothing that may run R code
// between the read and its use, and returns where it stopped (an element
// whose data are not at hand stops it too); `other(i)` handles the element
// there. R code run by `other` or at an interrupt check may have shortened
// the list in place, so the common path stops at the list's length as it
// is now.
template <typename Plain, typename Other>
void nth_walk(SEXP list, Plain plain, Other&& other) {
  const SEXP* array = r_elements(list);
  in_slices("nth: elements", XLENGTH(list), [&](R_xlen_t lo, R_xlen_t hi) {
    // A copy whose captures can stay in registers across the R calls.
    Plain common = plain;
    for (R_xlen_t i = lo; i < hi; ++i) {
      if (array != nullptr) {
        R_xlen_t live = XLENGTH(list);
        i = common(array, i, hi < live ? hi : live);
        if (i == hi) {
          break;
        }
      }
      other(i);
    }
    return true;
  });
}

// Element `i` of the complex vector `x`, of length `m`, as R's coercion of
// the whole vector to double gives it (NA_REAL for `i` of -1), with the
// warning about discarded imaginary parts that coercion gives when any
// element has one. The one value is coerced together with the first element
// that certainly draws the warning, if there is one, so that R words it;
// an element that might (an imaginary part beside a NaN) leaves it to the
// coercion of the whole vector. The caller holds `x`; what is made is held
// in slot elt2.
double nth_of_complex(SEXP x, R_xlen_t i, R_xlen_t m, const holds& h) {
  const Rcomplex* data = static_cast<const Rcomplex*>(DATAPTR_OR_NULL(x));
  R_xlen_t witness = -1;
  bool unsure = data == nullptr;
  if (data != nullptr) {
    in_slices("nth: a complex vector's imaginary parts", m, [&](R_xlen_t lo, R_xlen_t hi) {
      for (R_xlen_t j = lo; j < hi; ++j) {
        if (data[j].i != 0) {
          if (!ISNAN(data[j].r) && !ISNAN(data[j].i)) {
            witness = j;
            return false;
          }
          unsure = true;
        }
      }
      return true;
    });
  }
  if (unsure && witness < 0) {
    SEXP all = h.set(holds::elt2, r_coerce("nth: a complex vector coerced whole", x, REALSXP));
    double value = i < 0 ? NA_REAL : REAL_ELT(all, i);
    count_work("nth: a complex vector's numbers", m);
    return value;
  }
  SEXP few = h.set(holds::elt2, Rf_allocVector(CPLXSXP, witness < 0 ? 1 : 2));
  Rcomplex* to = COMPLEX(few);
  to[0] = i < 0 ? Rcomplex{} : data[i];
  if (witness >= 0) {
    to[1] = data[witness];
  }
  SEXP coerced = r_coerce("nth: a complex value coerced", few, REALSXP);
  return i < 0 ? NA_REAL : REAL(coerced)[0];
}

// Element `at` of `x`, which the caller holds, as a double.
double nth_double(SEXP x, position at, const holds& h) {
  switch (TYPEOF(x)) {
    case REALSXP: {
      R_xlen_t i = at.in(XLENGTH(x));
      if (i < 0) {
        return NA_REAL;
      }
      // An ALTREP vector that has no data array at hand computes its
      // elements, perhaps with R code.
      const double* data = static_cast<const double*>(DATAPTR_OR_NULL(x));
      return data != nullptr ? data[i] : REAL_ELT(x, i);
    }
    // Integers and logicals read as R's coercion to double would give them,
    // without allocating the coerced vector (NA_LOGICAL is NA_INTEGER).
    case INTSXP:
    case LGLSXP: {
      R_xlen_t i = at.in(XLENGTH(x));
      int v = i < 0 ? NA_INTEGER : TYPEOF(x) == INTSXP ? INTEGER_ELT(x, i) : LOGICAL_ELT(x, i);
      return v == NA_INTEGER ? NA_REAL : v;
    }
    // Without a class, the one value wanted: R's coercion treats each value
    // on its own (but for the warning about imaginary parts).
    case RAWSXP:
      if (!Rf_isObject(x)) {
        R_xlen_t i = at.in(XLENGTH(x));
        return i < 0 ? NA_REAL : RAW_ELT(x, i);
      }
      break;
    case CPLXSXP:
      if (!Rf_isObject(x)) {
        return nth_of_complex(x, at.in(XLENGTH(x)), XLENGTH(x), h);
      }
      break;
    default:
      break;
  }
  // The whole element, converted; a long one counts as that much work.
  SEXP v = r_dbl_from_sexp(x, h, holds::elt2);
  R_xlen_t i = at.in(XLENGTH(v));
  count_work("nth: a converted element's numbers", XLENGTH(v));
  return i < 0 ? NA_REAL : REAL_ELT(v, i);
}

// Element `j` of `x`, an atomic vector (not character) without a class, as R's
// as.character() of the whole vector gives it: R's coercion of that one
// value, which is what as.character() does for each value on its own. The
// caller holds `x`; the one value is held in slot elt2.
SEXP nth_as_character(SEXP x, R_xlen_t j, const holds& h) {
  SEXPTYPE type = TYPEOF(x);
  SEXP one = h.set(holds::elt2, Rf_allocVector(type, 1));
  switch (type) {
    case LGLSXP:
      LOGICAL(one)[0] = LOGICAL_ELT(x, j);
      break;
    case INTSXP:
      INTEGER(one)[0] = INTEGER_ELT(x, j);
      break;
    case REALSXP:
      REAL(one)[0] = REAL_ELT(x, j);
      break;
    case CPLXSXP:
      COMPLEX(one)[0] = COMPLEX_ELT(x, j);
      break;
    default:
      RAW(one)[0] = RAW_ELT(x, j);
      break;
  }
  return STRING_ELT(r_coerce("nth: one value as text", one, STRSXP), 0);
}

// Storing a string touches it, so on a list too long for the caches
// (longer than `looked_ahead_from`) the string that the element
// `selected_ahead` places on selects is asked for ahead of time (on a short
// one the extra calls cost more than they save). Fewer places on than
// `prefetch_ahead`: finding that string reads the element's vector, asked
// for `prefetch_ahead - selected_ahead` elements earlier.
constexpr R_xlen_t selected_ahead = 8;
constexpr R_xlen_t looked_ahead_from = 1 << 14;

// Asks for the string that position `at` selects in `x`, when `x` is a
// character vector with its strings at hand.
inline void prefetch_selected(SEXP x, position at) {
  if (TYPEOF(x) != STRSXP) {
    return;
  }
  const SEXP* strings = r_elements(x);
  R_xlen_t k = at.in(XLENGTH(x));
  if (strings != nullptr && k >= 0) {
    prefetch_object(strings, k);
  }
}

}  // namespace

SEXP NumListElemsNthElem(SEXP x, int n, const holds& h) {
  R_xlen_t len = XLENGTH(x);
  SEXP out = h.set(holds::result, Rf_allocVector(REALSXP, len));
  double* values = REAL(out);
  position at(n);
  // The common path: double vectors with their data at hand.
  auto plain = [values, at, len](const SEXP* array, R_xlen_t i, R_xlen_t end) {
    for (; i < end; ++i) {
      if (i + prefetch_ahead < len) {
        prefetch_vector(array, i + prefetch_ahead);
      }
      SEXP elt = array[i];
      if (TYPEOF(elt) != REALSXP) {
        break;
      }
      R_xlen_t j = at.in(XLENGTH(elt));
      if (j < 0) {
        values[i] = NA_REAL;
        continue;
      }
      const double* data = static_cast<const double*>(DATAPTR_OR_NULL(elt));
      if (data == nullptr) {
        break;
      }
      values[i] = data[j];
    }
    return i;
  };
  const SEXP* array = r_elements(x);
  nth_walk(x, plain, [&](R_xlen_t i) {
    SEXP elt = h.set(holds::elt1, r_list_at(x, array, i, len));
    values[i] = nth_double(elt, at, h);
  });
  return out;
}

SEXP CharListElemsNthElem(SEXP x, int n, const holds& h) {
  R_xlen_t len = XLENGTH(x);
  SEXP out = h.set(holds::result, Rf_allocVector(STRSXP, len));
  position at(n);
  bool look = len > looked_ahead_from;
  // The common path: character vectors.
  auto plain = [out, at, len, look](const SEXP* array, R_xlen_t i, R_xlen_t end) {
    for (; i < end; ++i) {
      if (i + prefetch_ahead < len) {
        prefetch_vector(array, i + prefetch_ahead);
      }
      if (look && i + selected_ahead < end) {
        prefetch_selected(array[i + selected_ahead], at);
      }
      SEXP elt = array[i];
      if (TYPEOF(elt) != STRSXP) {
        break;
      }
      // An ALTREP vector without its strings at hand would make the string
      // asked for, an allocation: `other` holds the element first.
      const SEXP* strings = r_elements(elt);
      if (strings == nullptr) {
        break;
      }
      R_xlen_t j = at.in(XLENGTH(elt));
      SET_STRING_ELT(out, i, j < 0 ? NA_STRING : strings[j]);
    }
    return i;
  };
  const SEXP* array = r_elements(x);
  nth_walk(x, plain, [&](R_xlen_t i) {
    SEXP elt = h.set(holds::elt1, r_list_at(x, array, i, len));
    if (is_atomic_value(elt) && !Rf_isObject(elt)) {
      R_xlen_t j = at.in(XLENGTH(elt));
      SET_STRING_ELT(out, i, j < 0 ? NA_STRING : nth_as_character(elt, j, h));
      return;
    }
    // Anything else: a classed atomic vector through its as.character()
    // method, whole; a symbol as its name; a character vector without its
    // strings at hand as it is; other types refused. A long one counts as
    // that much work.
    elt = r_chr_from_sexp(elt, h, holds::elt2);
    R_xlen_t j = at.in(XLENGTH(elt));
    SET_STRING_ELT(out, i, j < 0 ? NA_STRING : STRING_ELT(elt, j));
    count_work("nth: a converted element's strings", XLENGTH(elt));
  });
  return out;
}
