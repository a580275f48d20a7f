// Why the library has a boundary of its own rather than Rcpp's
// BEGIN_RCPP/END_RCPP or Rcpp::unwindProtect: those build the R condition
// while the C++ exception is still being handled, call stop(), sys.calls()
// and tryCatch() by their names (so a function of that name in the global
// environment stands in), and lose the message when building the condition
// fails. Here a failure is first recorded with every C++ object of the call
// gone, then handed to R with base R's own functions, and the message
// survives in a plain buffer whatever else fails.

#include "failure.h"

#include <cstdio>
#include <string>
#include <typeinfo>

extern "C" void Rf_onintr(void);

namespace tarnbeck {

namespace {

std::string condition_class(const std::exception& e) {
  if (dynamic_cast<const eval_error*>(&e) != nullptr) {
    return "Rcpp::eval_error";
  }
  return demangle(typeid(e).name());
}

// The call of the innermost R function running when the routine was called:
// the one just before our own guarded evaluation of sys.calls().
SEXP caller_call() {
  Rcpp::RObject sys_calls = r_safe([] { return Rf_lang1(base.sys_calls); });
  Rcpp::RObject calls = guarded_eval(sys_calls);
  SEXP previous = R_NilValue;
  for (SEXP cell = calls; TYPEOF(cell) == LISTSXP; cell = CDR(cell)) {
    SEXP call = CAR(cell);
    // R hands out copies of the calls, sharing their arguments: ours is
    // tryCatch(list(evalq(<sys_calls>, ...)), ...).
    if (TYPEOF(call) == LANGSXP && CAR(call) == base.try_catch) {
      SEXP wrapped = CADR(call);
      if (TYPEOF(wrapped) == LANGSXP && CAR(wrapped) == base.list &&
          TYPEOF(CADR(wrapped)) == LANGSXP && CADR(CADR(wrapped)) == sys_calls) {
        return previous;
      }
    }
    previous = call;
  }
  return R_NilValue;
}

// list(message, call, cppstack) with class c(<type>, "C++Error", "error",
// "condition").
SEXP exception_condition(const std::exception& e) {
  std::string type = condition_class(e);
  Rcpp::RObject call = caller_call();
  Rcpp::RObject stack = rcpp_get_stack_trace();
  rcpp_set_stack_trace(R_NilValue);
  const char* message = e.what();
  return r_safe([&] {
    SEXP cond = PROTECT(Rf_allocVector(VECSXP, 3));
    SET_VECTOR_ELT(cond, 0, Rf_mkString(message));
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
    UNPROTECT(3);
    return cond;
  });
}

// For exceptions of no known type: a "try-error" string, which stop() turns
// into an ordinary R error with that message.
SEXP unknown_exception_error(const char* message) {
  return r_safe([&] {
    SEXP text = PROTECT(Rf_mkString(message));
    SEXP call = PROTECT(Rf_lang2(base.simple_error, text));
    SEXP cond = PROTECT(Rf_eval(call, R_GlobalEnv));
    Rf_setAttrib(text, R_ClassSymbol, Rf_mkString("try-error"));
    Rf_setAttrib(text, Rf_install("condition"), cond);
    UNPROTECT(3);
    return text;
  });
}

// Building the R object runs R code and allocates; if anything of it fails,
// the error is raised from the message alone.
template <typename Build>
void record(failure& f, const char* message, Build&& build) noexcept {
  f.kind = failure::error;
  std::snprintf(f.message, sizeof f.message, "%s", message);
  try {
    f.payload = build();
    PROTECT(f.payload);
  } catch (...) {
    f.payload = R_NilValue;
  }
}

}  // namespace

void describe(failure& f, const std::exception& e) noexcept {
  record(f, e.what(), [&] { return exception_condition(e); });
}

void describe_unknown(failure& f) noexcept {
  static const char message[] = "c++ exception (unknown reason)";
  record(f, message, [&] { return unknown_exception_error(message); });
}

void signal(const failure& f) {
  switch (f.kind) {
    case failure::unwind:
      R_ContinueUnwind(f.payload);
    case failure::interrupt:
      Rf_onintr();
      // Still here: interrupts are suspended, or a handler resumed the
      // interrupt. The call has no result all the same.
      Rf_error("the call was interrupted");
    case failure::error:
      if (f.payload != R_NilValue) {
        SEXP call = PROTECT(Rf_lang2(base.stop, f.payload));
        Rf_eval(call, R_GlobalEnv);
        UNPROTECT(1);
      }
      Rf_error("%s", f.message);
    case failure::none:
      break;
  }
  Rf_error("c++ exception (unknown reason)");
}

}  // namespace tarnbeck
