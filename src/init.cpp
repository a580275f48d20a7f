// The library's boundary with R: the entry wrappers, the registration table
// and R_init_tarnbeck.
//
// Every routine runs the same way: enter Rcpp's random-number scope, convert
// the arguments from the last to the first, call the operation, convert its
// result, leave the scope. Any exception ends in the handlers of `capture()`
// below, and R is told of the failure only once every C++ object of the call
// is gone: an R condition handed to `stop()` in the global environment, an
// interrupt, or the R unwinding that `r_safe()` stopped, resumed.

#include <R_ext/Rdynload.h>

#include <cstddef>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>

#include "convert.h"
#include "operations.h"

extern "C" void Rf_onintr(void);

using namespace tarnbeck;

namespace {

// ---- Arguments and results ------------------------------------------------

template <typename T>
T from_sexp(SEXP x);

template <>
std::string from_sexp<std::string>(SEXP x) {
  return as_string(x);
}
template <>
Rcpp::CharacterVector from_sexp<Rcpp::CharacterVector>(SEXP x) {
  return as_character_vector(x);
}
template <>
Rcpp::List from_sexp<Rcpp::List>(SEXP x) {
  return as_list(x);
}
template <>
int from_sexp<int>(SEXP x) {
  return as_int(x);
}

// A vector result is handed to R as it is.
template <typename Handle>
SEXP to_sexp(const Handle& x) {
  return x;
}

// A string result becomes a new character vector of one element.
SEXP to_sexp(const std::string& x) {
  check_string_size(x.size());
  return r_safe([&] {
    SEXP out = PROTECT(Rf_allocVector(STRSXP, 1));
    SET_STRING_ELT(out, 0, new_string(x.data(), x.size()));
    UNPROTECT(1);
    return out;
  });
}

template <std::size_t J, typename... P>
using param_t = typename std::tuple_element<J, std::tuple<P...>>::type;

// Converts the arguments from the last to the first, so that the error a
// caller sees is that of the rightmost unacceptable argument, calls `op` and
// returns its result as an R object, protected once.
template <typename R, typename... P, std::size_t... I>
SEXP call_operation(R (*op)(P...), const SEXP* args, std::index_sequence<I...>) {
  constexpr std::size_t last = sizeof...(P) - 1;
  // Braced initialisers run in order: element I converts argument last - I.
  std::tuple<param_t<last - I, P...>...> converted{
      from_sexp<param_t<last - I, P...>>(args[last - I])...};
  SEXP out = to_sexp(op(std::get<last - I>(converted)...));
  PROTECT(out);
  return out;
}

// ---- Failures ---------------------------------------------------------------

struct failure {
  enum { none, interrupt, error, unwind } kind = none;
  // The R condition of an error (protected, or R_NilValue when even that
  // could not be built), or the token of an unwind.
  SEXP payload = R_NilValue;
  int protected_ = 0;
};

std::string condition_class(const std::exception& e) {
  if (dynamic_cast<const eval_error*>(&e) != nullptr) {
    return "Rcpp::eval_error";
  }
  return demangle(typeid(e).name());
}

// The call of the innermost R function running when the routine was called:
// the one just before our own guarded evaluation of sys.calls().
SEXP caller_call() {
  Rcpp::RObject sys_calls = r_safe([] { return Rf_lang1(Rf_install("sys.calls")); });
  Rcpp::RObject calls = guarded_eval(sys_calls);
  SEXP tryCatch = Rf_install("tryCatch");
  SEXP previous = R_NilValue;
  for (SEXP cell = calls; TYPEOF(cell) == LISTSXP; cell = CDR(cell)) {
    SEXP call = CAR(cell);
    // R hands out copies of the calls, sharing their arguments: the evalq()
    // inside our tryCatch() is the one that wraps `sys_calls`.
    if (TYPEOF(call) == LANGSXP && CAR(call) == tryCatch && TYPEOF(CADR(call)) == LANGSXP &&
        CADR(CADR(call)) == sys_calls) {
      return previous;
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
SEXP unknown_exception_error() {
  return r_safe([] {
    SEXP text = PROTECT(Rf_mkString("c++ exception (unknown reason)"));
    SEXP call = PROTECT(Rf_lang2(Rf_install("simpleError"), text));
    SEXP cond = PROTECT(Rf_eval(call, R_GlobalEnv));
    Rf_setAttrib(text, R_ClassSymbol, Rf_mkString("try-error"));
    Rf_setAttrib(text, Rf_install("condition"), cond);
    UNPROTECT(3);
    return text;
  });
}

// Records the R object that describes an exception. Building it runs R code,
// which may itself be interrupted by an R jump.
template <typename Build>
void describe(failure& f, Build&& build) noexcept {
  try {
    f.payload = build();
    PROTECT(f.payload);
    f.protected_ = 1;
    f.kind = failure::error;
  } catch (r_unwind& u) {
    f.kind = failure::unwind;
    f.payload = u.token;
  } catch (...) {
    f.kind = failure::error;
    f.payload = R_NilValue;
  }
}

// Runs `fn` and records how it failed, if it did. By the time a handler
// runs, every object that `fn` created has been destroyed.
template <typename Fn>
void capture(failure& f, Fn&& fn) noexcept {
  try {
    fn();
  } catch (Rcpp::internal::InterruptedException&) {
    f.kind = failure::interrupt;
  } catch (r_unwind& u) {
    f.kind = failure::unwind;
    f.payload = u.token;
  } catch (std::exception& e) {
    describe(f, [&] { return exception_condition(e); });
  } catch (...) {
    describe(f, [] { return unknown_exception_error(); });
  }
}

// Hands a failure to R. Nothing of C++ is alive here: R may jump away.
SEXP signal(const failure& f) {
  switch (f.kind) {
    case failure::interrupt:
      Rf_onintr();
      break;
    case failure::error:
      if (f.payload == R_NilValue) {
        Rf_error("c++ exception (unknown reason)");
      } else {
        SEXP call = PROTECT(Rf_lang2(Rf_install("stop"), f.payload));
        Rf_eval(call, R_GlobalEnv);
        UNPROTECT(1);
      }
      break;
    case failure::unwind:
      R_ContinueUnwind(f.payload);
    case failure::none:
      break;
  }
  UNPROTECT(f.protected_);
  return R_NilValue;
}

// ---- The wrapper ---------------------------------------------------------------

template <typename R, typename... P, typename... S>
SEXP invoke(R (*op)(P...), S... sexp) {
  static_assert(sizeof...(P) == sizeof...(S), "one R argument per parameter");
  const SEXP args[] = {sexp...};

  failure f;
  capture(f, [] { r_safe([] { Rcpp::internal::enterRNGScope(); }, scope_token); });
  if (f.kind != failure::none) {
    return signal(f);
  }
  SEXP result = R_NilValue;
  capture(f, [&] { result = call_operation(op, args, std::index_sequence_for<P...>()); });
  failure exit;
  capture(exit, [] { r_safe([] { Rcpp::internal::exitRNGScope(); }, scope_token); });

  if (f.kind != failure::none) {
    return signal(f);
  }
  UNPROTECT(1);  // result
  if (exit.kind != failure::none) {
    return signal(exit);
  }
  return result;
}

// Function pointers pass through void (*)(), the type that stands for any
// other without a cast warning.
template <typename Fn>
DL_FUNC dl_func(Fn* fn) {
  return reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)()>(fn));
}

}  // namespace

// ---- Routines ---------------------------------------------------------------

extern "C" {

SEXP tarnbeck_CharListElemsNthElem(SEXP x, SEXP n) { return invoke(CharListElemsNthElem, x, n); }
SEXP tarnbeck_CorrectInterleave(SEXP t, SEXP x, SEXP y) { return invoke(CorrectInterleave, t, x, y); }
SEXP tarnbeck_CorrectInterleave0(SEXP t, SEXP x, SEXP y) { return invoke(CorrectInterleave0, t, x, y); }
SEXP tarnbeck_InterleaveStringList(SEXP x, SEXP y) { return invoke(InterleaveStringList, x, y); }
SEXP tarnbeck_InterleaveStrings(SEXP x, SEXP y) { return invoke(InterleaveStrings, x, y); }
SEXP tarnbeck_NumListElemsNthElem(SEXP x, SEXP n) { return invoke(NumListElemsNthElem, x, n); }
SEXP tarnbeck_PasteCollapse(SEXP x, SEXP sep) { return invoke(PasteCollapse, x, sep); }
SEXP tarnbeck_PasteCollapseListElems(SEXP x, SEXP sep) { return invoke(PasteCollapseListElems, x, sep); }
SEXP tarnbeck_StrListRemoveEmpties(SEXP x) { return invoke(StrListRemoveEmpties, x); }

static const R_CallMethodDef call_methods[] = {
    {"tarnbeck_CharListElemsNthElem",   dl_func(&tarnbeck_CharListElemsNthElem),   2},
    {"tarnbeck_CorrectInterleave",      dl_func(&tarnbeck_CorrectInterleave),      3},
    {"tarnbeck_CorrectInterleave0",     dl_func(&tarnbeck_CorrectInterleave0),     3},
    {"tarnbeck_InterleaveStringList",   dl_func(&tarnbeck_InterleaveStringList),   2},
    {"tarnbeck_InterleaveStrings",      dl_func(&tarnbeck_InterleaveStrings),      2},
    {"tarnbeck_NumListElemsNthElem",    dl_func(&tarnbeck_NumListElemsNthElem),    2},
    {"tarnbeck_PasteCollapse",          dl_func(&tarnbeck_PasteCollapse),          2},
    {"tarnbeck_PasteCollapseListElems", dl_func(&tarnbeck_PasteCollapseListElems), 2},
    {"tarnbeck_StrListRemoveEmpties",   dl_func(&tarnbeck_StrListRemoveEmpties),   1},
    {NULL, NULL, 0}};

void R_init_tarnbeck(DllInfo* dll) {
  R_registerRoutines(dll, NULL, call_methods, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
  unwind_token = R_MakeUnwindCont();
  R_PreserveObject(unwind_token);
  scope_token = R_MakeUnwindCont();
  R_PreserveObject(scope_token);
}

}  // extern "C"
