#include "convert.h"

#include <climits>

#include "base_functions.h"
#include "guarded_eval.h"
#include "region.h"
#include "strings.h"

namespace tarnbeck {

namespace {

// Objects that R would evaluate if they were placed in a call as they are.
bool evaluates(SEXP x) {
  switch (TYPEOF(x)) {
    case SYMSXP:
    case LANGSXP:
    case PROMSXP:
    case BCODESXP:
    case DOTSXP:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void refuse(const char* message) { throw Rcpp::not_compatible(message); }

// fun(x), x quoted when R would otherwise evaluate it: the conversion must
// see the object, never run it.
SEXP call_on(SEXP fun, SEXP x) {
  return r_safe([&] {
    SEXP arg = PROTECT(evaluates(x) ? Rf_lang2(base.quote, x) : x);
    SEXP call = Rf_lang2(fun, arg);
    UNPROTECT(1);
    return call;
  });
}

SEXP coerce(SEXP x, SEXPTYPE type) {
  return r_safe([&] { return Rf_coerceVector(x, type); });
}

}  // namespace

marked_string string_from_sexp(SEXP x_sexp) {
  if (TYPEOF(x_sexp) != STRSXP) {
    refuse("expecting a string");
  }
  if (XLENGTH(x_sexp) != 1) {
    refuse("expecting a single value");
  }
  SEXP s = read_element<SEXP>(x_sexp, 0, STRING_ELT);
  marked_string out{std::string(), Rf_getCharCE(s)};
  copy_bytes(out.bytes, bytes_of(s));
  return out;
}

int int_from_sexp(SEXP x_sexp) {
  if (Rf_xlength(x_sexp) != 1) {
    refuse("expecting a single value");
  }
  switch (TYPEOF(x_sexp)) {
    case INTSXP:
      return read_element<int>(x_sexp, 0, INTEGER_ELT);
    case LGLSXP:
      return read_element<int>(x_sexp, 0, LOGICAL_ELT);  // NA_LOGICAL is NA_INTEGER
    case REALSXP: {
      // R's coercion without the allocation for the common case.
      double d = read_element<double>(x_sexp, 0, REAL_ELT);
      if (d > INT_MIN && d < static_cast<double>(INT_MAX) + 1.0) {
        return static_cast<int>(d);
      }
      break;
    }
    case CPLXSXP:
    case RAWSXP:
      break;
    default:
      refuse("not compatible with requested type");
  }
  // Out of range, NA, complex and raw: R's coercion, with its warnings.
  Rcpp::RObject value = coerce(x_sexp, INTSXP);
  return INTEGER_ELT(value, 0);
}

SEXP character_from_sexp(SEXP x_sexp, Rcpp::RObject& made) {
  switch (TYPEOF(x_sexp)) {
    case STRSXP:
      return x_sexp;
    case LGLSXP:
    case INTSXP:
    case REALSXP:
    case CPLXSXP:
    case RAWSXP: {
      Rcpp::RObject call = call_on(base.as_character, x_sexp);
      made = guarded_eval(call);
      if (TYPEOF(made) != STRSXP) {
        refuse("not compatible with STRSXP");
      }
      return made;
    }
    case SYMSXP: {
      SEXP name = PRINTNAME(x_sexp);
      made = r_safe([&] { return Rf_ScalarString(name); });
      return made;
    }
    default:
      refuse("not compatible with STRSXP");
  }
}

SEXP list_from_sexp(SEXP x_sexp, Rcpp::RObject& made) {
  if (TYPEOF(x_sexp) == VECSXP) {
    return x_sexp;
  }
  Rcpp::RObject call = call_on(base.as_list, x_sexp);
  try {
    made = guarded_eval(call);
  } catch (eval_error&) {
    refuse("could not convert using R function : as.list");
  }
  // A user's as.list method may answer with something else than a list.
  if (TYPEOF(made) != VECSXP) {
    refuse("could not convert using R function : as.list");
  }
  return made;
}

SEXP numeric_from_sexp(SEXP x_sexp, Rcpp::RObject& made) {
  switch (TYPEOF(x_sexp)) {
    case REALSXP:
      return x_sexp;
    case LGLSXP:
    case INTSXP:
    case CPLXSXP:
    case RAWSXP:
      made = coerce(x_sexp, REALSXP);
      return made;
    default:
      refuse("not compatible with requested type");
  }
}

SEXP string_to_sexp(const marked_string& x) {
  check_string_size(x.bytes.size());
  return r_safe([&] {
    SEXP out = PROTECT(Rf_allocVector(STRSXP, 1));
    SET_STRING_ELT(out, 0, new_string(x.bytes.data(), x.bytes.size(), x.encoding));
    UNPROTECT(1);
    return out;
  });
}

}  // namespace tarnbeck
