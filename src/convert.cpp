#include "convert.h"

#include <climits>
#include <stdexcept>

namespace tarnbeck {

SEXP unwind_token = nullptr;
SEXP scope_token = nullptr;

namespace {

// The value of base::identity, the handler of the guarded evaluation.
SEXP base_identity() {
  SEXP fn = Rf_findVarInFrame(R_BaseNamespace, Rf_install("identity"));
  if (fn == R_UnboundValue) {
    throw Rcpp::exception("Failed to find 'base::identity()'");
  }
  if (TYPEOF(fn) == PROMSXP) {
    fn = r_safe([&] { return Rf_eval(fn, R_BaseNamespace); });
  }
  return fn;
}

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

// The result of a conversion through R that did not give the wanted type.
[[noreturn]] void refuse(const char* message) {
  throw Rcpp::not_compatible(message);
}

// fun(x), with x quoted when R would otherwise evaluate it: the conversion
// must see the object, never run it.
SEXP r_call(const char* fun, SEXP x) {
  return r_safe([&] {
    SEXP arg = PROTECT(evaluates(x) ? Rf_lang2(Rf_install("quote"), x) : x);
    SEXP call = Rf_lang2(Rf_install(fun), arg);
    UNPROTECT(1);
    return call;
  });
}

SEXP coerce(SEXP x, SEXPTYPE type) {
  return r_safe([&] { return Rf_coerceVector(x, type); });
}

}  // namespace

SEXP guarded_eval(SEXP call) {
  SEXP identity = base_identity();
  SEXP message = R_NilValue;
  bool interrupted = false;

  SEXP value = r_safe([&] {
    SEXP evalq = PROTECT(Rf_lang3(Rf_install("evalq"), call, R_GlobalEnv));
    SEXP guard = PROTECT(Rf_lang4(Rf_install("tryCatch"), evalq, identity, identity));
    SET_TAG(CDDR(guard), Rf_install("error"));
    SET_TAG(CDR(CDDR(guard)), Rf_install("interrupt"));
    SEXP out = PROTECT(Rf_eval(guard, R_GlobalEnv));
    if (Rf_inherits(out, "error")) {
      SEXP msg_call = PROTECT(Rf_lang2(Rf_install("conditionMessage"), out));
      message = Rf_eval(msg_call, R_GlobalEnv);
      UNPROTECT(1);
    } else if (Rf_inherits(out, "interrupt")) {
      interrupted = true;
    }
    UNPROTECT(3);
    return out;
  });

  if (interrupted) {
    throw Rcpp::internal::InterruptedException();
  }
  if (message != R_NilValue) {
    // No allocation since the evaluation: `message` is still intact.
    bool ok = TYPEOF(message) == STRSXP && XLENGTH(message) > 0;
    throw eval_error(ok ? std::string(R_CHAR(STRING_ELT(message, 0))) : std::string());
  }
  return value;
}

std::string as_string(SEXP x) {
  if (TYPEOF(x) != STRSXP) {
    refuse("expecting a string");
  }
  if (XLENGTH(x) != 1) {
    refuse("expecting a single value");
  }
  text t = string_text(STRING_ELT(x, 0));
  return std::string(t.data, t.size);
}

Rcpp::CharacterVector as_character_vector(SEXP x) {
  switch (TYPEOF(x)) {
    case STRSXP:
      return Rcpp::CharacterVector(x);
    case LGLSXP:
    case INTSXP:
    case REALSXP:
    case CPLXSXP:
    case RAWSXP: {
      Rcpp::RObject call = r_call("as.character", x);
      Rcpp::RObject out = guarded_eval(call);
      if (TYPEOF(out) != STRSXP) {
        refuse("not compatible with STRSXP");
      }
      return Rcpp::CharacterVector(out.get__());
    }
    case SYMSXP: {
      SEXP name = PRINTNAME(x);
      return Rcpp::CharacterVector(r_safe([&] { return Rf_ScalarString(name); }));
    }
    default:
      refuse("not compatible with STRSXP");
  }
}

Rcpp::List as_list(SEXP x) {
  if (TYPEOF(x) == VECSXP) {
    return Rcpp::List(x);
  }
  Rcpp::RObject call = r_call("as.list", x);
  Rcpp::RObject out;
  try {
    out = guarded_eval(call);
  } catch (eval_error&) {
    refuse("could not convert using R function : as.list");
  }
  // A user's as.list method may answer with something else than a list.
  if (TYPEOF(out) != VECSXP) {
    refuse("could not convert using R function : as.list");
  }
  return Rcpp::List(out.get__());
}

int as_int(SEXP x) {
  if (Rf_xlength(x) != 1) {
    refuse("expecting a single value");
  }
  switch (TYPEOF(x)) {
    case INTSXP:
      return INTEGER(x)[0];
    case LGLSXP:
      return LOGICAL(x)[0];  // NA_LOGICAL is NA_INTEGER
    case REALSXP: {
      // R's coercion without the allocation for the common case.
      double d = REAL(x)[0];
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
  return INTEGER(value)[0];
}

Rcpp::NumericVector as_numeric_vector(SEXP x) {
  switch (TYPEOF(x)) {
    case REALSXP:
      return Rcpp::NumericVector(x);
    case LGLSXP:
    case INTSXP:
    case CPLXSXP:
    case RAWSXP:
      return Rcpp::NumericVector(coerce(x, REALSXP));
    default:
      refuse("not compatible with requested type");
  }
}

void check_string_size(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("R character strings are limited to 2^31-1 bytes");
  }
}

SEXP na_answer() {
  return Rf_ScalarString(NA_STRING);
}

}  // namespace tarnbeck
