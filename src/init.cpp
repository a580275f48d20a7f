// The nine routines R calls, their registration table and R_init_tarnbeck.
// Each routine is one invoke() of its operation (entry.h).

#include <R_ext/Rdynload.h>

#include "entry.h"
#include "operations.h"
#include "r_call.h"

using tarnbeck::invoke;

namespace {

// Function pointers pass through void (*)(), the type that stands for any
// other without a cast warning.
template <typename Fn>
DL_FUNC dl_func(Fn* fn) {
  return reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)()>(fn));
}

}  // namespace

extern "C" {

SEXP tarnbeck_CharListElemsNthElem(SEXP x, SEXP n) { return invoke(CharListElemsNthElem, x, n); }
SEXP tarnbeck_CorrectInterleave(SEXP targets, SEXP x, SEXP y) { return invoke(CorrectInterleave, targets, x, y); }
SEXP tarnbeck_CorrectInterleave0(SEXP target, SEXP x, SEXP y) { return invoke(CorrectInterleave0, target, x, y); }
SEXP tarnbeck_InterleaveStringList(SEXP x, SEXP y) { return invoke(InterleaveStringList, x, y); }
SEXP tarnbeck_InterleaveStrings(SEXP x, SEXP y) { return invoke(InterleaveStrings, x, y); }
SEXP tarnbeck_NumListElemsNthElem(SEXP x, SEXP n) { return invoke(NumListElemsNthElem, x, n); }
SEXP tarnbeck_PasteCollapse(SEXP x, SEXP collapse) { return invoke(PasteCollapse, x, collapse); }
SEXP tarnbeck_PasteCollapseListElems(SEXP x, SEXP collapse) { return invoke(PasteCollapseListElems, x, collapse); }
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
  tarnbeck::find_base_functions();
  tarnbeck::make_token_pool();
}

}  // extern "C"
