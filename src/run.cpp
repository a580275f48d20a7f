// What run() (run.h) calls outside the region: Rcpp's random-number scope,
// and handing R a failure. Here no C++ object of the call is alive any
// more, so R code run while the condition is built, or an R error raised
// here, skips nothing.

#include "run.h"

#include <R_ext/Parse.h>
#include <R_ext/Rdynload.h>

#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "base_functions.h"

namespace tarnbeck {

R_xlen_t unchecked_work = 0;

namespace {

using rcpp_fn = unsigned long (*)();
using trace_get_fn = SEXP (*)();
using trace_set_fn = SEXP (*)(SEXP);

// Rcpp's entry points, looked up on first use and stored only once all are
// found: a call made while Rcpp's library is not there fails with R's
// error, every time, and leaves nothing half-made.
struct rcpp_entry_points {
  rcpp_fn enter, exit;
  trace_get_fn get_trace;
  trace_set_fn set_trace;
} rcpp = {nullptr, nullptr, nullptr, nullptr};

template <typename Fn>
Fn callable(const char* name) {
  // Through void (*)(), which stands for any function type.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(R_GetCCallable("Rcpp", name)));
}

void find_rcpp() {
  rcpp_entry_points found = {callable<rcpp_fn>("enterRNGScope"), callable<rcpp_fn>("exitRNGScope"),
                             callable<trace_get_fn>("rcpp_get_stack_trace"),
                             callable<trace_set_fn>("rcpp_set_stack_trace")};
  rcpp = found;
}

void copy_text(char* to, std::size_t size, const char* from) {
  std::snprintf(to, size, "%s", from);
}

// A function made by evaluating `definition` in the base namespace, so that
// its body finds base's own functions. Made when needed: a load of the
// library keeps nothing but base's own functions.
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
// called from a function of no arguments.
SEXP caller_call() {
  SEXP body = PROTECT(Rf_lang2(base.sys_call, Rf_ScalarInteger(-1)));
  SEXP definition = PROTECT(Rf_lang4(Rf_install("function"), R_NilValue, body, R_NilValue));
  SEXP fn = PROTECT(Rf_eval(definition, R_BaseNamespace));
  SEXP call = PROTECT(Rf_lang1(fn));
  SEXP out = Rf_eval(call, R_GlobalEnv);
  UNPROTECT(4);
  return out;
}

// list(message, call, cppstack) with class c(<type>, "C++Error", "error",
// "condition").
SEXP condition(const outcome& out) {
  SEXP cond = PROTECT(Rf_allocVector(VECSXP, 3));
  SEXP text = PROTECT(Rf_allocVector(STRSXP, 1));
  SET_STRING_ELT(text, 0, Rf_mkCharCE(out.message, out.encoding));
  SET_VECTOR_ELT(cond, 0, text);
  SET_VECTOR_ELT(cond, 1, caller_call());
  SET_VECTOR_ELT(cond, 2, rcpp.get_trace());
  rcpp.set_trace(R_NilValue);
  SEXP names = PROTECT(Rf_allocVector(STRSXP, 3));
  SET_STRING_ELT(names, 0, Rf_mkChar("message"));
  SET_STRING_ELT(names, 1, Rf_mkChar("call"));
  SET_STRING_ELT(names, 2, Rf_mkChar("cppstack"));
  Rf_setAttrib(cond, R_NamesSymbol, names);
  SEXP cls = PROTECT(Rf_allocVector(STRSXP, 4));
  SET_STRING_ELT(cls, 0, Rf_mkCharCE(out.type, CE_UTF8));
  SET_STRING_ELT(cls, 1, Rf_mkChar("C++Error"));
  SET_STRING_ELT(cls, 2, Rf_mkChar("error"));
  SET_STRING_ELT(cls, 3, Rf_mkChar("condition"));
  Rf_setAttrib(cond, R_ClassSymbol, cls);
  UNPROTECT(4);
  return cond;
}

// The interrupt delivered again as R delivers one: calling and exiting
// handlers for "interrupt" see it, with a "resume" restart; then the hook
// options(interrupt) is called; without that hook, the error hook
// options(error) runs; and the evaluation ends at top level.
[[noreturn]] void deliver_interrupt() {
  SEXP fn = PROTECT(base_closure(
      "function() {"
      "  resumed <- TRUE;"
      "  withRestarts({"
      "    signalCondition(structure(list(), class = c(\"interrupt\", \"condition\")));"
      "    hook <- getOption(\"interrupt\");"
      "    if (!is.null(hook)) hook();"
      "    resumed <- FALSE"
      "  }, resume = function() NULL);"
      "  if (resumed) return(invisible());"
      "  if (is.null(getOption(\"interrupt\"))) {"
      "    hook <- getOption(\"error\");"
      "    if (is.expression(hook)) for (e in hook) eval(e, globalenv())"
      "    else if (is.language(hook)) eval(hook, globalenv())"
      "  };"
      "  invokeRestart(\"abort\")"
      "}"));
  SEXP call = PROTECT(Rf_lang1(fn));
  Rf_eval(call, R_GlobalEnv);
  UNPROTECT(2);
  // Still here: a handler resumed the interrupt. The call has no result all
  // the same.
  Rf_error("the call was interrupted");
}

}  // namespace

void enter_rng_scope() {
  if (rcpp.enter == nullptr) {
    find_rcpp();
  }
  rcpp.enter();
}

void exit_rng_scope() { rcpp.exit(); }

void exit_rng_scope_after_failure() {
  R_tryCatchError(
      [](void*) -> SEXP {
        rcpp.exit();
        return R_NilValue;
      },
      nullptr, [](SEXP, void*) -> SEXP { return R_NilValue; }, nullptr);
}

void describe_exception(outcome& out) noexcept {
  out.kind = outcome::error;
  out.encoding = CE_NATIVE;
  try {
    throw;
  } catch (const caught_interrupt&) {
    out.kind = outcome::interrupt;
  } catch (const eval_error& e) {
    copy_text(out.type, sizeof out.type, "Rcpp::eval_error");
    copy_text(out.message, sizeof out.message, e.message);
    out.encoding = e.encoding;
  } catch (const refusal& e) {
    copy_text(out.type, sizeof out.type, "Rcpp::not_compatible");
    copy_text(out.message, sizeof out.message, e.what());
  } catch (const std::exception& e) {
    // The type's name as Rcpp's demangle() gives it.
    int status = 0;
    const char* mangled = typeid(e).name();
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    copy_text(out.type, sizeof out.type, status == 0 && name != nullptr ? name : mangled);
    std::free(name);
    copy_text(out.message, sizeof out.message, e.what());
  } catch (...) {
    out.kind = outcome::unknown;
  }
}

void raise_failure(const outcome& out) {
  if (out.kind == outcome::interrupt) {
    deliver_interrupt();
  }
  if (out.kind == outcome::error) {
    SEXP cond = PROTECT(condition(out));
    SEXP call = PROTECT(Rf_lang2(base.stop, cond));
    Rf_eval(call, R_GlobalEnv);
    UNPROTECT(2);
  }
  Rf_error("c++ exception (unknown reason)");
}

}  // namespace tarnbeck
