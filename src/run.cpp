// What run() (run.h) calls besides the body: Rcpp's random-number scope,
// describe_exception() (in the region's catch, while an exception is
// caught) and, outside the region, handing R a failure. There nothing of
// the call that has a destructor is alive any more, so R code run while the
// condition is built, or an R error raised there, skips nothing.

#include "run.h"

// Rf_onintr(), R's own interrupt, is declared in R_ext/GraphicsDevice.h,
// which the graphics engine's header includes.
#include <R_ext/GraphicsEngine.h>
#include <R_ext/Rdynload.h>

#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "base_functions.h"
#include "interrupts.h"

namespace tarnbeck {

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
  return function_cast<Fn>(R_GetCCallable("Rcpp", name));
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

// The call of the innermost R function running: base's sys.call(-1),
// called from a function of no arguments.
SEXP caller_call() {
  SEXP body = PROTECT(Rf_lang2(base.sys_call, Rf_ScalarInteger(-1)));
  SEXP definition = PROTECT(Rf_lang4(Rf_install("function"), R_NilValue, body, R_NilValue));
  SEXP fn = PROTECT(r_eval("failure: the caller's finder", definition, R_BaseNamespace));
  SEXP call = PROTECT(Rf_lang1(fn));
  SEXP out = r_eval("failure: the caller's call", call);
  UNPROTECT(4);
  return out;
}

// A new character vector of the `n` texts.
SEXP r_chr_of(const char* const* texts, int n) {
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n));
  for (int i = 0; i < n; ++i) {
    SET_STRING_ELT(out, i, Rf_mkChar(texts[i]));
  }
  UNPROTECT(1);
  return out;
}

// list(message, call, cppstack) with class c(<type>, "C++Error", "error",
// "condition"). An R error's message is the R string R gave, whole and
// with its mark.
SEXP condition(const outcome& out) {
  const char* names[] = {"message", "call", "cppstack", ""};
  SEXP cond = PROTECT(Rf_mkNamed(VECSXP, names));
  SEXP text = Rf_allocVector(STRSXP, 1);
  SET_VECTOR_ELT(cond, 0, text);
  SET_STRING_ELT(text, 0, out.r_message != nullptr ? out.r_message : Rf_mkChar(out.message));
  SET_VECTOR_ELT(cond, 1, caller_call());
  SET_VECTOR_ELT(cond, 2, rcpp.get_trace());
  rcpp.set_trace(R_NilValue);
  const char* classes[] = {out.type, "C++Error", "error", "condition"};
  Rf_setAttrib(cond, R_ClassSymbol, PROTECT(r_chr_of(classes, 4)));
  UNPROTECT(2);
  return cond;
}

}  // namespace

void enter_rng_scope() {
  if (rcpp.enter == nullptr) {
    find_rcpp();
  }
  // .Random.seed may be an active binding.
  r_code_may_run("random-number scope: enter");
  rcpp.enter();
}

void exit_rng_scope(bool failed) {
  r_code_may_run("random-number scope: exit");
  if (!failed) {
    rcpp.exit();
    return;
  }
  R_tryCatchError(
      [](void*) -> SEXP {
        rcpp.exit();
        return R_NilValue;
      },
      nullptr, [](SEXP, void*) -> SEXP { return R_NilValue; }, nullptr);
}

void describe_exception(outcome& out) noexcept {
  out.kind = outcome::error;
  try {
    throw;
  } catch (const caught_interrupt&) {
    out.kind = outcome::interrupt;
  } catch (const eval_error& e) {
    copy_text(out.type, sizeof out.type, "Rcpp::eval_error");
    out.r_message = e.message;
  } catch (const refusal& e) {
    copy_text(out.type, sizeof out.type, "Rcpp::not_compatible");
    copy_text(out.message, sizeof out.message, e.message);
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
    // R's own interrupt: handlers, the hook options(interrupt), then a jump
    // to the nearest browser or to the top level. It returns when a handler
    // resumed or interrupts are suspended; the call has no result all the
    // same.
    r_code_may_run("failure: the interrupt");
    Rf_onintr();
    Rf_error("the call was interrupted");
  }
  if (out.kind == outcome::error) {
    SEXP cond = PROTECT(condition(out));
    SEXP call = PROTECT(Rf_lang2(base.stop, cond));
    r_eval("failure: stop()", call);
    UNPROTECT(2);
  }
  Rf_error("c++ exception (unknown reason)");
}

}  // namespace tarnbeck
