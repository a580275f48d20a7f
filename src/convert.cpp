#include "convert.h"

#include <climits>

#include "base_functions.h"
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

// Evaluates `call` in the global environment as
// tryCatch(list(evalq(call, globalenv())), error = identity, interrupt = identity):
// an R error becomes `eval_error`, an interrupt `caught_interrupt`. The
// value comes back wrapped in a list without attributes, which no caught
// condition is, so no value can pass for a condition. `call` must be
// protected; the value is not.
SEXP guarded_eval(SEXP call) {
  std::string message;
  cetype_t encoding = CE_NATIVE;
  enum { value, error, interrupt } outcome = value;

  SEXP out = r_safe([&] {
    SEXP inner = PROTECT(Rf_lang3(base.eval_q, call, R_GlobalEnv));
    SEXP wrapped = PROTECT(Rf_lang2(base.list, inner));
    SEXP guard = PROTECT(Rf_lang4(base.try_catch, wrapped, base.identity, base.identity));
    SET_TAG(CDDR(guard), Rf_install("error"));
    SET_TAG(CDR(CDDR(guard)), Rf_install("interrupt"));
    SEXP got = PROTECT(Rf_eval(guard, R_GlobalEnv));
    // A caught condition inherits from "error" or "interrupt", so it has a
    // class; the wrapping list has none.
    if (TYPEOF(got) == VECSXP && Rf_getAttrib(got, R_ClassSymbol) == R_NilValue &&
        XLENGTH(got) == 1) {
      UNPROTECT(4);
      return VECTOR_ELT(got, 0);
    }
    // A caught condition. The error handler is the inner one, so whatever
    // inherits from "error" is an error, anything else an interrupt.
    if (!Rf_inherits(got, "error")) {
      outcome = interrupt;
      UNPROTECT(4);
      return R_NilValue;
    }
    outcome = error;
    SEXP message_call = PROTECT(Rf_lang2(base.condition_message, got));
    SEXP text = Rf_eval(message_call, R_GlobalEnv);
    if (TYPEOF(text) == STRSXP && XLENGTH(text) > 0) {
      SEXP first = STRING_ELT(text, 0);
      message = R_CHAR(first);
      encoding = Rf_getCharCE(first);
    }
    UNPROTECT(5);
    return R_NilValue;
  });

  if (outcome == interrupt) {
    throw caught_interrupt();
  }
  if (outcome == error) {
    throw eval_error(message, encoding);
  }
  return out;
}

SEXP coerce(SEXP x, SEXPTYPE type) {
  return r_safe([&] { return Rf_coerceVector(x, type); });
}

}  // namespace

marked_string string_from_r_chr1(SEXP x_sexp) {
  if (TYPEOF(x_sexp) != STRSXP) {
    refuse("expecting a string");
  }
  if (XLENGTH(x_sexp) != 1) {
    refuse("expecting a single value");
  }
  SEXP s = read_element<SEXP>(x_sexp, 0, STRING_ELT);
  marked_string out{std::string(), Rf_getCharCE(s)};
  copy_bytes(out.bytes, r_str_bytes(s));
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

SEXP r_chr_from_sexp(SEXP x_sexp, Rcpp::RObject& made) {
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

SEXP r_list_from_sexp(SEXP x_sexp, Rcpp::RObject& made) {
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

SEXP r_dbl_from_sexp(SEXP x_sexp, Rcpp::RObject& made) {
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

SEXP string_to_r_chr1(const marked_string& x) {
  r_str_check_size(x.bytes.size());
  return r_safe([&] {
    SEXP out = PROTECT(Rf_allocVector(STRSXP, 1));
    SET_STRING_ELT(out, 0, r_str_new(x.bytes.data(), x.bytes.size(), x.encoding));
    UNPROTECT(1);
    return out;
  });
}

}  // namespace tarnbeck
