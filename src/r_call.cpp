/*
 * Keeps the state behind calls into R and evaluates R code under a guard. The two setup functions
 * fill the function table and the token pool; guarded_eval() needs that table filled, and runs in
 * an r_safe() region on the current token.
 */
#include "r_call.h"

namespace tarnbeck {

SEXP current_token = nullptr;
int call_depth = 0;
R_xlen_t unchecked_work = 0;
base_functions base;

namespace {

SEXP token_pool[2 * token_levels];

SEXP find_base(const char* name) {
  SEXP fn = Rf_findVarInFrame(R_BaseNamespace, Rf_install(name));
  // A lazily loaded binding holds a promise, which must be forced to get the function itself.
  if (TYPEOF(fn) == PROMSXP) {
    fn = Rf_eval(fn, R_BaseNamespace);
  }
  if (!Rf_isFunction(fn)) {
    Rf_error("Failed to find 'base::%s()'", name);
  }
  return fn;
}

}  // namespace

void find_base_functions() {
  struct {
    SEXP* slot;
    const char* name;
  } wanted[] = {
      {&base.as_character, "as.character"},
      {&base.as_list, "as.list"},
      {&base.condition_message, "conditionMessage"},
      {&base.eval_q, "evalq"},
      {&base.identity, "identity"},
      {&base.list, "list"},
      {&base.quote, "quote"},
      {&base.simple_error, "simpleError"},
      {&base.stop, "stop"},
      {&base.sys_calls, "sys.calls"},
      {&base.try_catch, "tryCatch"},
  };
  constexpr int n = sizeof(wanted) / sizeof(wanted[0]);
  // Kept alive for good, whatever happens to the bindings they came from.
  SEXP keep = PROTECT(Rf_allocVector(VECSXP, n));
  for (int i = 0; i < n; ++i) {
    *wanted[i].slot = find_base(wanted[i].name);
    // Stored at once, since the next lookup may allocate and trigger a collection.
    SET_VECTOR_ELT(keep, i, *wanted[i].slot);
  }
  R_PreserveObject(keep);
  UNPROTECT(1);
}

SEXP pooled_token(int level, int which) {
  // Unchecked: level must be below token_levels and which 0 or 1. Level 3 with which 1 gives slot
  // 7.
  return token_pool[2 * level + which];
}

void make_token_pool() {
  SEXP keep = PROTECT(Rf_allocVector(VECSXP, 2 * token_levels));
  for (int i = 0; i < 2 * token_levels; ++i) {
    token_pool[i] = R_MakeUnwindCont();
    SET_VECTOR_ELT(keep, i, token_pool[i]);
  }
  R_PreserveObject(keep);
  UNPROTECT(1);
}

SEXP guarded_eval(SEXP call) {
  // Declared outside the region, so that a jump out of it still destroys the string.
  std::string message;
  enum { value, error, interrupt } outcome = value;

  SEXP out = r_safe([&] {
    SEXP inner = PROTECT(Rf_lang3(base.eval_q, call, R_GlobalEnv));
    SEXP wrapped = PROTECT(Rf_lang2(base.list, inner));
    SEXP guard = PROTECT(Rf_lang4(base.try_catch, wrapped, base.identity, base.identity));
    // CDDR skips the function and the expression, landing on the first identity; the next cell is
    // the second.
    SET_TAG(CDDR(guard), Rf_install("error"));
    SET_TAG(CDR(CDDR(guard)), Rf_install("interrupt"));
    SEXP got = PROTECT(Rf_eval(guard, R_GlobalEnv));
    if (TYPEOF(got) == VECSXP && ATTRIB(got) == R_NilValue && XLENGTH(got) == 1) {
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
    SEXP msg_call = PROTECT(Rf_lang2(base.condition_message, got));
    // Runs outside the tryCatch, so an error in a conditionMessage() method leaves as r_unwind,
    // not eval_error. A result that isn't text leaves the message empty.
    SEXP msg = Rf_eval(msg_call, R_GlobalEnv);
    if (TYPEOF(msg) == STRSXP && XLENGTH(msg) > 0) {
      message = R_CHAR(STRING_ELT(msg, 0));
    }
    UNPROTECT(5);
    return R_NilValue;
  });

  if (outcome == interrupt) {
    throw Rcpp::internal::InterruptedException();
  }
  if (outcome == error) {
    throw eval_error(message);
  }
  // Unprotected: the caller must protect it before allocating.
  return out;
}

}  // namespace tarnbeck
