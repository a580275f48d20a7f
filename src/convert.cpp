#include "convert.h"

#include <climits>

#include "r_call.h"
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

[[noreturn]] void refuse(const char* message) {
  throw Rcpp::not_compatible(message);
}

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

marked_string as_string(SEXP x) {
  if (TYPEOF(x) != STRSXP) {
    refuse("expecting a string");
  }
  if (XLENGTH(x) != 1) {
    refuse("expecting a single value");
  }
  SEXP s = read_element<SEXP>(x, 0, STRING_ELT);
  text t = string_text(s);
  return marked_string{std::string(t.data, t.size), Rf_getCharCE(s)};
}

SEXP as_character_vector(SEXP x, Rcpp::RObject& hold) {
  switch (TYPEOF(x)) {
    case STRSXP:
      return x;
    case LGLSXP:
    case INTSXP:
    case REALSXP:
    case CPLXSXP:
    case RAWSXP: {
      Rcpp::RObject call = call_on(base.as_character, x);
      hold = guarded_eval(call);
      if (TYPEOF(hold) != STRSXP) {
        refuse("not compatible with STRSXP");
      }
      return hold;
    }
    case SYMSXP: {
      SEXP name = PRINTNAME(x);
      hold = r_safe([&] { return Rf_ScalarString(name); });
      return hold;
    }
    default:
      refuse("not compatible with STRSXP");
  }
}

SEXP as_list(SEXP x, Rcpp::RObject& hold) {
  if (TYPEOF(x) == VECSXP) {
    return x;
  }
  Rcpp::RObject call = call_on(base.as_list, x);
  try {
    hold = guarded_eval(call);
  } catch (eval_error&) {
    refuse("could not convert using R function : as.list");
  }
  // A user's as.list method may answer with something else than a list.
  if (TYPEOF(hold) != VECSXP) {
    refuse("could not convert using R function : as.list");
  }
  return hold;
}

int as_int(SEXP x) {
  if (Rf_xlength(x) != 1) {
    refuse("expecting a single value");
  }
  switch (TYPEOF(x)) {
    case INTSXP:
      return read_element<int>(x, 0, INTEGER_ELT);
    case LGLSXP:
      return read_element<int>(x, 0, LOGICAL_ELT);  // NA_LOGICAL is NA_INTEGER
    case REALSXP: {
      // R's coercion without the allocation for the common case.
      double d = read_element<double>(x, 0, REAL_ELT);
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
  Rcpp::RObject value = coerce(x, INTSXP);
  return INTEGER_ELT(value, 0);
}

SEXP as_numeric_vector(SEXP x, Rcpp::RObject& hold) {
  switch (TYPEOF(x)) {
    case REALSXP:
      return x;
    case LGLSXP:
    case INTSXP:
    case CPLXSXP:
    case RAWSXP:
      hold = coerce(x, REALSXP);
      return hold;
    default:
      refuse("not compatible with requested type");
  }
}

}  // namespace tarnbeck
