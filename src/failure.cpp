// Why the library has a boundary of its own rather than Rcpp's
// BEGIN_RCPP/END_RCPP or Rcpp::unwindProtect: those build the R condition
// while C++ objects of the call may still be alive, find the call for it by
// evaluating sys.calls() in the global environment (so a function of that
// name there stands in), and lose the message when building the condition
// fails. Here a failure is first recorded with every C++ object of the call
// gone, then handed to R with base R's own functions, and the message
// survives in a plain buffer whatever else fails.

#include "failure.h"

#include <R_ext/Parse.h>

#include <cstdio>
#include <string>
#include <typeinfo>

#include "base_functions.h"

namespace tarnbeck {

namespace {

// A function made by evaluating `definition` in the base namespace, so that
// its body finds base's own functions. Made when it is needed, so that a
// load of the library keeps nothing but base's own functions.
SEXP base_closure(const char* definition) {
  SEXP text = PROTECT(Rf_mkString(definition));
  ParseStatus status;
  SEXP parsed = PROTECT(R_ParseVector(text, 1, &status, R_NilValue));
  if (status != PARSE_OK || XLENGTH(parsed) != 1) {
    Rf_error("could not make the library's function '%s'", definition);
  }
  SEXP fn = Rf_eval(VECTOR_ELT(parsed, 0), R_BaseNamespace);
  UNPROTECT(2);
  return fn;
}

// The call of the innermost R function running: base's sys.call(-1),
// called from a function of no arguments. Inside a region.
SEXP caller_call() {
  assert_in_region();
  SEXP body = PROTECT(Rf_lang2(base.sys_call, Rf_ScalarInteger(-1)));
  SEXP definition = PROTECT(Rf_lang4(Rf_install("function"), R_NilValue, body, R_NilValue));
  SEXP fn = PROTECT(Rf_eval(definition, R_BaseNamespace));
  SEXP call = PROTECT(Rf_lang1(fn));
  SEXP out = Rf_eval(call, R_GlobalEnv);
  UNPROTECT(4);
  return out;
}

// The first element of the condition's class.
std::string condition_class(const std::exception& e) {
  if (dynamic_cast<const eval_error*>(&e) != nullptr) {
    return "Rcpp::eval_error";
  }
  std::string type;
  // Rcpp's demangle() calls into Rcpp's library, which allocates.
  r_safe([&] { type = demangle(typeid(e).name()); });
  return type;
}

// list(message, call, cppstack) with class c(<type>, "C++Error", "error",
// "condition"). The call is that of the innermost R function running when
// the routine was called.
SEXP exception_condition(const std::exception& e) {
  std::string type = condition_class(e);
  const char* message = e.what();
  const eval_error* from_r = dynamic_cast<const eval_error*>(&e);
  cetype_t encoding = from_r != nullptr ? from_r->encoding() : CE_NATIVE;
  return r_safe([&] {
    SEXP call = PROTECT(caller_call());
    SEXP stack = PROTECT(rcpp_get_stack_trace());
    rcpp_set_stack_trace(R_NilValue);
    SEXP cond = PROTECT(Rf_allocVector(VECSXP, 3));
    SEXP text = PROTECT(Rf_allocVector(STRSXP, 1));
    SET_STRING_ELT(text, 0, Rf_mkCharCE(message, encoding));
    SET_VECTOR_ELT(cond, 0, text);
    SET_VECTOR_ELT(cond, 1, call);
    SET_VECTOR_ELT(cond, 2, stack);
    SEXP names = PROTECT(Rf_allocVector(STRSXP, 3));
    SET_STRING_ELT(names, 0, Rf_mkChar("message"));
    SET_STRING_ELT(names, 1, Rf_mkChar("call"));
    SET_STRING_ELT(names, 2, Rf_mkChar("cppstack"));
    Rf_setAttrib(cond, R_NamesSymbol, names);
    SEXP cls = PROTECT(Rf_allocVector(STRSXP, 4));
    SET_STRING_ELT(cls, 0, Rf_mkCharLenCE(type.data(), static_cast<int>(type.size()), CE_UTF8));
    SET_STRING_ELT(cls, 1, Rf_mkChar("C++Error"));
    SET_STRING_ELT(cls, 2, Rf_mkChar("error"));
    SET_STRING_ELT(cls, 3, Rf_mkChar("condition"));
    Rf_setAttrib(cond, R_ClassSymbol, cls);
    UNPROTECT(6);
    return cond;
  });
}

template <typename Build>
void record(failure& f, const char* message, Build&& build) noexcept {
  f.kind = failure::error;
  std::snprintf(f.message, sizeof f.message, "%s", message);
  try {
    f.payload = build();
  } catch (r_unwind& u) {
    f.kind = failure::unwind;
    f.payload = u.token;
  } catch (...) {
    f.payload = R_NilValue;
  }
}

// Signals the interrupt again as R delivers one, in R's API: calling and
// exiting handlers for "interrupt" see it, with a "resume" restart;
// unhandled, it runs the error hook (options(error)), as R's own delivery
// does, and ends at top level, where invokeRestart("abort") alone would
// skip the hook.
[[noreturn]] void signal_caught_interrupt() {
  SEXP fn = PROTECT(
      base_closure("function() withRestarts({"
                   "  signalCondition(structure(list(), class = c(\"interrupt\", \"condition\")));"
                   "  hook <- getOption(\"error\");"
                   "  if (is.expression(hook)) for (e in hook) eval(e, globalenv())"
                   "  else if (is.language(hook)) eval(hook, globalenv());"
                   "  invokeRestart(\"abort\")"
                   "}, resume = function() NULL)"));
  SEXP call = PROTECT(Rf_lang1(fn));
  Rf_eval(call, R_GlobalEnv);
  UNPROTECT(2);
  // Still here: interrupts are suspended, or a handler resumed the
  // interrupt. The call has no result all the same.
  Rf_error("the call was interrupted");
}

[[noreturn]] void raise_error(SEXP condition, const char* message) {
  if (condition != R_NilValue) {
    SEXP call = PROTECT(Rf_lang2(base.stop, condition));
    Rf_eval(call, R_GlobalEnv);
    UNPROTECT(1);
  }
  Rf_error("%s", message);
}

}  // namespace

void describe(failure& f, const std::exception& e) noexcept {
  record(f, e.what(), [&] { return exception_condition(e); });
}

void describe_unknown(failure& f) noexcept {
  record(f, "c++ exception (unknown reason)", [] { return R_NilValue; });
}

void raise_failure(const failure& f) {
  // Every case ends in a function that does not return.
  switch (f.kind) {
    case failure::unwind:
      R_ContinueUnwind(f.payload);
    case failure::caught_interrupt:
      signal_caught_interrupt();
    case failure::error:
      raise_error(f.payload, f.message);
    case failure::none:
      break;
  }
  Rf_error("c++ exception (unknown reason)");
}

}  // namespace tarnbeck
