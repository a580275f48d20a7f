// Loading and unloading the library: the registration table of the nine
// routines (src/entry.cpp), what the library keeps while it is loaded, and
// the state of the calls running.

#include "base_functions.h"

#include <R_ext/Rdynload.h>

#include "interrupts.h"
#include "operations.h"
#include "region.h"

extern "C" {
SEXP tarnbeck_CharListElemsNthElem(SEXP, SEXP);
SEXP tarnbeck_CorrectInterleave(SEXP, SEXP, SEXP);
SEXP tarnbeck_CorrectInterleave0(SEXP, SEXP, SEXP);
SEXP tarnbeck_InterleaveStringList(SEXP, SEXP);
SEXP tarnbeck_InterleaveStrings(SEXP, SEXP);
SEXP tarnbeck_NumListElemsNthElem(SEXP, SEXP);
SEXP tarnbeck_PasteCollapse(SEXP, SEXP);
SEXP tarnbeck_PasteCollapseListElems(SEXP, SEXP);
SEXP tarnbeck_StrListRemoveEmpties(SEXP);
}

namespace tarnbeck {

int region_depth = 0;
SEXP current_token = nullptr;
R_xlen_t unchecked_work = 0;
base_function_set base;

namespace {

// Function pointers pass through void (*)(), the type that stands for any
// other without a cast warning.
template <typename Fn>
DL_FUNC dl_func(Fn* fn) {
  return reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)()>(fn));
}

}  // namespace

// clang-format off
extern const R_CallMethodDef call_methods[] = {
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
// clang-format on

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
  SEXP keep = PROTECT(Rf_allocVector(VECSXP, n));
  for (int i = 0; i < n; ++i) {
    *wanted[i].slot = find_base(wanted[i].name);
    SET_VECTOR_ELT(keep, i, *wanted[i].slot);
  }
  // No R code can reach the list. R does not call an unload function of a
  // library that turns dynamic symbol lookup off, so every load keeps its
  // list for good: a few cells.
  R_PreserveObject(keep);
  UNPROTECT(1);
}

using rng_scope_fn = unsigned long (*)();
rng_scope_fn enter_rng = nullptr;
rng_scope_fn exit_rng = nullptr;

void find_rcpp() {
  rng_scope_fn enter = nullptr, exit = nullptr;
  // Through void (*)(), as dl_func() does.
  r_safe([&] {
    enter = reinterpret_cast<rng_scope_fn>(
        reinterpret_cast<void (*)()>(R_GetCCallable("Rcpp", "enterRNGScope")));
    exit = reinterpret_cast<rng_scope_fn>(
        reinterpret_cast<void (*)()>(R_GetCCallable("Rcpp", "exitRNGScope")));
  });
  enter_rng = enter;
  exit_rng = exit;
}

}  // namespace

void enter_rng_scope() {
  if (enter_rng == nullptr) {
    find_rcpp();
  }
  r_safe([] { enter_rng(); });
}

void exit_rng_scope() {
  if (exit_rng == nullptr) {
    find_rcpp();
  }
  r_safe([] { exit_rng(); });
}

}  // namespace tarnbeck

extern "C" {

void R_init_tarnbeck(DllInfo* dll) {
  R_registerRoutines(dll, NULL, tarnbeck::call_methods, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
  tarnbeck::find_base_functions();
}

}  // extern "C"
