#include "base_functions.h"

#include <R_ext/Parse.h>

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

SEXP find_base_functions(SEXP saved) {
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
      {&base.simple_error, "simpleError"},
      {&base.stop, "stop"},
      {&base.try_catch, "tryCatch"},
  };
  constexpr int n = sizeof(wanted) / sizeof(wanted[0]);
  if (TYPEOF(saved) == VECSXP && XLENGTH(saved) == n + 2) {
    for (int i = 0; i < n; ++i) {
      *wanted[i].slot = VECTOR_ELT(saved, i);
    }
    base.caller_call = VECTOR_ELT(saved, n);
    base.raise_interrupt = VECTOR_ELT(saved, n + 1);
    return saved;
  }
  // Kept alive, whatever happens to the bindings they came from.
  SEXP keep = PROTECT(Rf_allocVector(VECSXP, n + 2));
  for (int i = 0; i < n; ++i) {
    *wanted[i].slot = find_base(wanted[i].name);
    SET_VECTOR_ELT(keep, i, *wanted[i].slot);
  }
  // Made by evaluating `function() <body>` in the base namespace.
  SEXP sys_call = find_base("sys.call");
  SEXP body = PROTECT(Rf_lang2(sys_call, Rf_ScalarInteger(-1)));
  SEXP definition = PROTECT(Rf_lang4(Rf_install("function"), R_NilValue, body, R_NilValue));
  base.caller_call = Rf_eval(definition, R_BaseNamespace);
  SET_VECTOR_ELT(keep, n, base.caller_call);
  // Evaluated in the base namespace, its body finds base's own functions.
  SEXP text = PROTECT(Rf_mkString(
      "function() withRestarts({"
      "  signalCondition(structure(list(), class = c(\"interrupt\", \"condition\")));"
      "  invokeRestart(\"abort\")"
      "}, resume = function() NULL)"));
  ParseStatus status;
  SEXP parsed = PROTECT(R_ParseVector(text, 1, &status, R_NilValue));
  if (status != PARSE_OK || XLENGTH(parsed) != 1) {
    Rf_error("could not make the library's interrupt function");
  }
  base.raise_interrupt = Rf_eval(VECTOR_ELT(parsed, 0), R_BaseNamespace);
  SET_VECTOR_ELT(keep, n + 1, base.raise_interrupt);
  UNPROTECT(5);
  return keep;
}

}  // namespace tarnbeck
