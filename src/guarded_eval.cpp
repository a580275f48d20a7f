#include "guarded_eval.h"

#include "base_functions.h"
#include "region.h"

namespace tarnbeck {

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

}  // namespace tarnbeck
