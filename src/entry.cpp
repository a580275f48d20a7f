// The nine routines R calls, their registration table, and the functions R
// calls when it loads and unloads the library.
//
// Every routine is written out the same way inside run() (run.h): the
// arguments converted from the last to the first, so that the error a
// caller sees is that of the rightmost unacceptable argument; the
// operation; its result as an R object. An argument that already has its
// type is the caller's own object: it gets its Rcpp handle only when the
// operation is called, and the `*_made` objects keep alive whatever a
// conversion made.

#include <R_ext/Rdynload.h>

#include <utility>

#include "base_functions.h"
#include "convert.h"
#include "operations.h"
#include "run.h"
#include "tokens.h"

using namespace tarnbeck;
using Rcpp::CharacterVector;
using Rcpp::List;
using Rcpp::RObject;

extern "C" {

// nth_elem_chr()
SEXP tarnbeck_CharListElemsNthElem(SEXP x_sexp, SEXP n_sexp) {
  return run([&]() -> SEXP {
    int n = int_from_sexp(n_sexp);
    RObject x_made;
    SEXP x = list_from_sexp(x_sexp, x_made);
    return CharListElemsNthElem(List(x), n);
  });
}

// correct_interleave_list()
SEXP tarnbeck_CorrectInterleave(SEXP targets_sexp, SEXP x_sexp, SEXP y_sexp) {
  return run([&]() -> SEXP {
    RObject y_made, x_made, targets_made;
    SEXP y = list_from_sexp(y_sexp, y_made);
    SEXP x = list_from_sexp(x_sexp, x_made);
    SEXP targets = character_from_sexp(targets_sexp, targets_made);
    return CorrectInterleave(CharacterVector(targets), List(x), List(y));
  });
}

// correct_interleave()
SEXP tarnbeck_CorrectInterleave0(SEXP target_sexp, SEXP x_sexp, SEXP y_sexp) {
  return run([&]() -> SEXP {
    RObject y_made, x_made;
    SEXP y = character_from_sexp(y_sexp, y_made);
    SEXP x = character_from_sexp(x_sexp, x_made);
    std::string target = string_from_sexp(target_sexp).bytes;
    return CorrectInterleave0(std::move(target), CharacterVector(x), CharacterVector(y));
  });
}

// interleave_string_list()
SEXP tarnbeck_InterleaveStringList(SEXP x_sexp, SEXP y_sexp) {
  return run([&]() -> SEXP {
    RObject y_made, x_made;
    SEXP y = list_from_sexp(y_sexp, y_made);
    SEXP x = list_from_sexp(x_sexp, x_made);
    return InterleaveStringList(List(x), List(y));
  });
}

// interleave_strings()
SEXP tarnbeck_InterleaveStrings(SEXP x_sexp, SEXP y_sexp) {
  return run([&]() -> SEXP {
    RObject y_made, x_made;
    SEXP y = character_from_sexp(y_sexp, y_made);
    SEXP x = character_from_sexp(x_sexp, x_made);
    return InterleaveStrings(CharacterVector(x), CharacterVector(y));
  });
}

// nth_elem_num()
SEXP tarnbeck_NumListElemsNthElem(SEXP x_sexp, SEXP n_sexp) {
  return run([&]() -> SEXP {
    int n = int_from_sexp(n_sexp);
    RObject x_made;
    SEXP x = list_from_sexp(x_sexp, x_made);
    return NumListElemsNthElem(List(x), n);
  });
}

// paste_collapse()
SEXP tarnbeck_PasteCollapse(SEXP x_sexp, SEXP collapse_sexp) {
  return run([&]() -> SEXP {
    marked_string collapse = string_from_sexp(collapse_sexp);
    RObject x_made;
    SEXP x = character_from_sexp(x_sexp, x_made);
    return string_to_sexp(PasteCollapse(CharacterVector(x), std::move(collapse)));
  });
}

// paste_collapse_list()
SEXP tarnbeck_PasteCollapseListElems(SEXP x_sexp, SEXP collapse_sexp) {
  return run([&]() -> SEXP {
    marked_string collapse = string_from_sexp(collapse_sexp);
    RObject x_made;
    SEXP x = list_from_sexp(x_sexp, x_made);
    return PasteCollapseListElems(List(x), std::move(collapse));
  });
}

// remove_empty_strings()
SEXP tarnbeck_StrListRemoveEmpties(SEXP x_sexp) {
  return run([&]() -> SEXP {
    RObject x_made;
    SEXP x = list_from_sexp(x_sexp, x_made);
    return StrListRemoveEmpties(List(x));
  });
}

}  // extern "C"

namespace {

// Function pointers pass through void (*)(), the type that stands for any
// other without a cast warning.
template <typename Fn>
DL_FUNC dl_func(Fn* fn) {
  return reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)()>(fn));
}

// clang-format off
const R_CallMethodDef call_methods[] = {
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

}  // namespace

// What the library keeps for the life of the process (base R's functions
// and the continuation tokens) is made when it is first loaded and kept in
// its namespace, so that loading the library again into the same namespace
// (library.dynam.unload() then library.dynam()) reuses it, and it goes with
// the namespace; the namespace's .onUnload() unloads the library with it.
// Loaded without a namespace, the library keeps it preserved for good.
namespace {

const char* const state_name = ".tarnbeck_native_state";

// The namespace registered as "tarnbeck", or R_NilValue.
SEXP registered_namespace() {
  SEXP get_namespace = PROTECT(Rf_eval(Rf_install(".getNamespace"), R_BaseNamespace));
  SEXP name = PROTECT(Rf_mkString("tarnbeck"));
  SEXP call = PROTECT(Rf_lang2(get_namespace, name));
  SEXP ns = Rf_eval(call, R_GlobalEnv);
  UNPROTECT(3);
  return TYPEOF(ns) == ENVSXP ? ns : R_NilValue;
}

SEXP saved_state(SEXP ns) {
  if (ns == R_NilValue) {
    return R_NilValue;
  }
  // Bound in the namespace itself, the symbol evaluates to that binding.
  SEXP sym = Rf_install(state_name);
  return R_existsVarInFrame(ns, sym) ? Rf_eval(sym, ns) : R_NilValue;
}

}  // namespace

extern "C" {

void R_init_tarnbeck(DllInfo* dll) {
  R_registerRoutines(dll, NULL, call_methods, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);

  SEXP ns = PROTECT(registered_namespace());
  SEXP saved = PROTECT(saved_state(ns));
  bool reuse = TYPEOF(saved) == VECSXP && XLENGTH(saved) == 2;
  SEXP state = reuse ? saved : PROTECT(Rf_allocVector(VECSXP, 2));
  SET_VECTOR_ELT(state, 0, find_base_functions(reuse ? VECTOR_ELT(saved, 0) : R_NilValue));
  SET_VECTOR_ELT(state, 1, make_token_pool(reuse ? VECTOR_ELT(saved, 1) : R_NilValue));
  if (!reuse) {
    if (ns != R_NilValue && !R_EnvironmentIsLocked(ns)) {
      Rf_defineVar(Rf_install(state_name), state, ns);
    } else {
      R_PreserveObject(state);
    }
    UNPROTECT(1);
  }
  UNPROTECT(2);
}

}  // extern "C"
