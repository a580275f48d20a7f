#include "convert.h"

#include <climits>

#include "base_functions.h"
#include "failure.h"
#include "interrupts.h"

namespace tarnbeck {

namespace {

// Objects that R would evaluate if they were placed in a call as they are.
bool evaluates(SEXP x) {
  SEXPTYPE t = TYPEOF(x);
  return t == SYMSXP || t == LANGSXP || t == PROMSXP || t == BCODESXP || t == DOTSXP;
}

// Evaluates fun(x) in the global environment as
// tryCatch(list(evalq(fun(x), globalenv())), error = identity, interrupt = identity),
// x quoted when R would otherwise evaluate it: the conversion must see the
// object, never run it. An R error becomes `eval_error` (its message held
// in slot `k`, whole), an interrupt `caught_interrupt`. The value comes back
// wrapped in a list without attributes, which no caught condition is, so no
// value can pass for a condition. The value is held in slot `k`. The call
// is built from the inside out, each new part held in slot `call` (the
// outer parts hold the inner ones).
SEXP guarded_call(SEXP fun, SEXP x, const holds& h, holds::slot k) {
  SEXP arg = evaluates(x) ? h.set(holds::call, Rf_lang2(base.quote, x)) : x;
  SEXP call = h.set(holds::call, Rf_lang2(fun, arg));
  SEXP inner = h.set(holds::call, Rf_lang3(base.eval_q, call, R_GlobalEnv));
  SEXP wrapped = h.set(holds::call, Rf_lang2(base.list, inner));
  SEXP guard = h.set(holds::call, Rf_lang4(base.try_catch, wrapped, base.identity, base.identity));
  SET_TAG(CDDR(guard), Rf_install("error"));
  SET_TAG(CDR(CDDR(guard)), Rf_install("interrupt"));
  SEXP got = h.set(k, r_eval("conversion: evaluation", guard));
  // A caught condition inherits from "error" or "interrupt", so it has a
  // class; the wrapping list has none.
  if (TYPEOF(got) == VECSXP && Rf_getAttrib(got, R_ClassSymbol) == R_NilValue &&
      XLENGTH(got) == 1) {
    return h.set(k, VECTOR_ELT(got, 0));
  }
  // The error handler is the inner one, so whatever inherits from "error"
  // is an error, anything else an interrupt.
  if (!Rf_inherits(got, "error")) {
    throw caught_interrupt();
  }
  SEXP message_call = h.set(holds::call, Rf_lang2(base.condition_message, got));
  SEXP text = h.set(k, r_eval("conversion: the error's message", message_call));
  if (TYPEOF(text) == STRSXP && XLENGTH(text) > 0) {
    throw eval_error{STRING_ELT(text, 0)};
  }
  throw eval_error{R_BlankString};
}

}  // namespace

void string_from_r_chr1(SEXP x_sexp, marked_string& out, const holds& h, holds::slot k) {
  if (TYPEOF(x_sexp) != STRSXP) {
    throw refusal{"expecting a string"};
  }
  if (XLENGTH(x_sexp) != 1) {
    throw refusal{"expecting a single value"};
  }
  SEXP s = h.set(k, STRING_ELT(x_sexp, 0));
  out.encoding = Rf_getCharCE(s);
  copy_bytes(out.bytes, r_str_bytes(s));
}

int int_from_sexp(SEXP x_sexp) {
  if (Rf_xlength(x_sexp) != 1) {
    throw refusal{"expecting a single value"};
  }
  if (!is_atomic_value(x_sexp)) {
    throw refusal{"not compatible with requested type"};
  }
  if (TYPEOF(x_sexp) == INTSXP) {
    return INTEGER_ELT(x_sexp, 0);
  }
  if (TYPEOF(x_sexp) == LGLSXP) {
    return LOGICAL_ELT(x_sexp, 0);  // NA_LOGICAL is NA_INTEGER
  }
  if (TYPEOF(x_sexp) == REALSXP) {
    // R's coercion without the allocation for the common case.
    double d = REAL_ELT(x_sexp, 0);
    if (d > INT_MIN && d < static_cast<double>(INT_MAX) + 1.0) {
      return static_cast<int>(d);
    }
  }
  // Out of range, NA, complex and raw: R's coercion, with its warnings.
  return INTEGER_ELT(r_coerce("conversion: to integer", x_sexp, INTSXP), 0);
}

SEXP r_chr_from_sexp(SEXP x_sexp, const holds& h, holds::slot k) {
  if (TYPEOF(x_sexp) == STRSXP) {
    return x_sexp;
  }
  if (TYPEOF(x_sexp) == SYMSXP) {
    return h.set(k, Rf_ScalarString(PRINTNAME(x_sexp)));
  }
  SEXP made = is_atomic_value(x_sexp) ? guarded_call(base.as_character, x_sexp, h, k) : R_NilValue;
  if (TYPEOF(made) != STRSXP) {
    throw refusal{"not compatible with STRSXP"};
  }
  return made;
}

SEXP r_list_from_sexp(SEXP x_sexp, const holds& h, holds::slot k) {
  if (TYPEOF(x_sexp) == VECSXP) {
    return x_sexp;
  }
  SEXP made;
  try {
    made = guarded_call(base.as_list, x_sexp, h, k);
  } catch (const eval_error&) {
    throw refusal{"could not convert using R function : as.list"};
  }
  // A user's as.list method may answer with something else than a list.
  if (TYPEOF(made) != VECSXP) {
    throw refusal{"could not convert using R function : as.list"};
  }
  return made;
}

SEXP r_dbl_from_sexp(SEXP x_sexp, const holds& h, holds::slot k) {
  if (TYPEOF(x_sexp) == REALSXP) {
    return x_sexp;
  }
  if (!is_atomic_value(x_sexp)) {
    throw refusal{"not compatible with requested type"};
  }
  return h.set(k, r_coerce("conversion: to double", x_sexp, REALSXP));
}

}  // namespace tarnbeck
