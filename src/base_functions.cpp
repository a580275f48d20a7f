#include "base_functions.h"

namespace tarnbeck {

base_function_set base;

namespace {

// Evaluating the symbol in the base namespace finds base's own binding and
// forces it if it is a promise.
SEXP find_base(const char* name) {
  SEXP fn = Rf_eval(Rf_install(name), R_BaseNamespace);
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
      {&base.is_data_frame, "is.data.frame"},
      {&base.list, "list"},
      {&base.quote, "quote"},
      {&base.stop, "stop"},
      {&base.sys_call, "sys.call"},
      {&base.try_catch, "tryCatch"},
  };
  constexpr int n = sizeof(wanted) / sizeof(wanted[0]);
  SEXP preserved = PROTECT(Rf_allocVector(VECSXP, n));
  for (int i = 0; i < n; ++i) {
    *wanted[i].slot = find_base(wanted[i].name);
    SET_VECTOR_ELT(preserved, i, *wanted[i].slot);
  }
  // No R code can reach the list. R does not call an unload function of a
  // library that turns dynamic symbol lookup off, so the list of every
  // load stays preserved for good: a few cells.
  R_PreserveObject(preserved);
  UNPROTECT(1);
}

}  // namespace tarnbeck
