// The nine routines R calls, their registration, and the library's
// initialisation.
//
// Every routine is written out the same way inside run() (run.h): the
// arguments converted from the last to the first, so that the error a
// caller sees is that of the rightmost unacceptable argument, each new
// object held in a slot of its own; then the operation, which returns the
// routine's result.

#include <R_ext/Rdynload.h>

#include "base_functions.h"
#include "convert.h"
#include "interrupts.h"
#include "operations.h"
#include "run.h"

using namespace tarnbeck;

extern "C" {

// nth_elem_chr()
SEXP tarnbeck_CharListElemsNthElem(SEXP x_sexp, SEXP n_sexp) {
  return run<no_scratch>([=](no_scratch&, const holds& h) {
    // A double such as 2.9 arrives as 2, and NA arrives as NA_INTEGER without a refusal, so the
    // operation has to deal with both NA and out-of-range positions.
    int n = int_from_sexp(n_sexp);
    SEXP x = r_list_from_sexp(x_sexp, h, holds::arg1);
    return CharListElemsNthElem(x, n, h);
  });
}

// correct_interleave_list()
SEXP tarnbeck_CorrectInterleave(SEXP targets_sexp, SEXP x_sexp, SEXP y_sexp) {
  return run<no_scratch>([=](no_scratch&, const holds& h) {
    // Converting x or targets afterwards may allocate or run a user's as.list or as.character
    // method, so y needs a slot that neither of them overwrites.
    SEXP y = r_list_from_sexp(y_sexp, h, holds::arg3);
    SEXP x = r_list_from_sexp(x_sexp, h, holds::arg2);
    // NULL is refused here, being neither a character vector, a symbol nor atomic, whereas as.list
    // turns a NULL x or y into an empty list.
    SEXP targets = r_chr_from_sexp(targets_sexp, h, holds::arg1);
    return CorrectInterleave(targets, x, y, h);
  });
}

// correct_interleave()
SEXP tarnbeck_CorrectInterleave0(SEXP target_sexp, SEXP x_sexp, SEXP y_sexp) {
  return run<target_scratch>([=](target_scratch& s, const holds& h) {
    SEXP y = r_chr_from_sexp(y_sexp, h, holds::arg3);
    SEXP x = r_chr_from_sexp(x_sexp, h, holds::arg2);
    // Stricter than the conversions of x and y: a factor, a number or a vector of two strings is
    // refused, not coerced. The bytes are copied into the scratch.
    string_from_r_chr1(target_sexp, s.target, h, holds::arg1);
    // Only the bytes of the target go on; its encoding mark stays behind in the scratch.
    return CorrectInterleave0(s.target.bytes, x, y, h);
  });
}

// interleave_string_list()
SEXP tarnbeck_InterleaveStringList(SEXP x_sexp, SEXP y_sexp) {
  return run<no_scratch>([=](no_scratch&, const holds& h) {
    SEXP y = r_list_from_sexp(y_sexp, h, holds::arg2);
    SEXP x = r_list_from_sexp(x_sexp, h, holds::arg1);
    return InterleaveStringList(x, y, h);
  });
}

// interleave_strings()
SEXP tarnbeck_InterleaveStrings(SEXP x_sexp, SEXP y_sexp) {
  return run<no_scratch>([=](no_scratch&, const holds& h) {
    // Numbers pass through as.character, so 1:2 becomes "1" and "2"; a list is refused.
    SEXP y = r_chr_from_sexp(y_sexp, h, holds::arg2);
    SEXP x = r_chr_from_sexp(x_sexp, h, holds::arg1);
    return InterleaveStrings(x, y, h);
  });
}

// nth_elem_num()
SEXP tarnbeck_NumListElemsNthElem(SEXP x_sexp, SEXP n_sexp) {
  return run<no_scratch>([=](no_scratch&, const holds& h) {
    int n = int_from_sexp(n_sexp);
    // Only the outer type is settled here: c(5, 6) becomes a list of two numbers, while a list's
    // own elements go on unchecked.
    SEXP x = r_list_from_sexp(x_sexp, h, holds::arg1);
    return NumListElemsNthElem(x, n, h);
  });
}

// paste_collapse()
SEXP tarnbeck_PasteCollapse(SEXP x_sexp, SEXP collapse_sexp) {
  return run<collapse_scratch>([=](collapse_scratch& s, const holds& h) {
    // Slots are numbered by parameter position, not by order of conversion, hence arg2 before
    // arg1. The whole scratch goes to the operation, so the encoding mark travels with the bytes.
    string_from_r_chr1(collapse_sexp, s.collapse, h, holds::arg2);
    SEXP x = r_chr_from_sexp(x_sexp, h, holds::arg1);
    return PasteCollapse(x, s, h);
  });
}

// paste_collapse_list()
SEXP tarnbeck_PasteCollapseListElems(SEXP x_sexp, SEXP collapse_sexp) {
  return run<collapse_scratch>([=](collapse_scratch& s, const holds& h) {
    string_from_r_chr1(collapse_sexp, s.collapse, h, holds::arg2);
    // A data frame is already a list underneath, so it passes as it is, class and attributes
    // included.
    SEXP x = r_list_from_sexp(x_sexp, h, holds::arg1);
    return PasteCollapseListElems(x, s, h);
  });
}

// remove_empty_strings()
SEXP tarnbeck_StrListRemoveEmpties(SEXP x_sexp) {
  return run<kept_index>([=](kept_index& buffer, const holds& h) {
    SEXP x = r_list_from_sexp(x_sexp, h, holds::arg1);
    // The one buffer serves every element of the list, restarted for each vector that has an empty
    // string. The result may be x itself, when nothing had to change.
    return StrListRemoveEmpties(x, buffer, h);
  });
}

}  // extern "C"

namespace {

// clang-format off
const R_CallMethodDef call_methods[] = {
    {"tarnbeck_CharListElemsNthElem",   function_cast<DL_FUNC>(&tarnbeck_CharListElemsNthElem),   2},
    {"tarnbeck_CorrectInterleave",      function_cast<DL_FUNC>(&tarnbeck_CorrectInterleave),      3},
    {"tarnbeck_CorrectInterleave0",     function_cast<DL_FUNC>(&tarnbeck_CorrectInterleave0),     3},
    {"tarnbeck_InterleaveStringList",   function_cast<DL_FUNC>(&tarnbeck_InterleaveStringList),   2},
    {"tarnbeck_InterleaveStrings",      function_cast<DL_FUNC>(&tarnbeck_InterleaveStrings),      2},
    {"tarnbeck_NumListElemsNthElem",    function_cast<DL_FUNC>(&tarnbeck_NumListElemsNthElem),    2},
    {"tarnbeck_PasteCollapse",          function_cast<DL_FUNC>(&tarnbeck_PasteCollapse),          2},
    {"tarnbeck_PasteCollapseListElems", function_cast<DL_FUNC>(&tarnbeck_PasteCollapseListElems), 2},
    {"tarnbeck_StrListRemoveEmpties",   function_cast<DL_FUNC>(&tarnbeck_StrListRemoveEmpties),   1},
#ifdef TARNBECK_TORTURE
    {"tarnbeck_torture_hook",           function_cast<DL_FUNC>(&tarnbeck_torture_hook),           1},
#endif
    {NULL, NULL, 0}};
// clang-format on

}  // namespace

// R finds this function by its name, R_init_ followed by the library's name, and runs it on
// loading the library.
extern "C" void R_init_tarnbeck(DllInfo* dll) {
  // The table goes in the .Call position; the argument counts in it let R reject a call with the
  // wrong number of arguments.
  R_registerRoutines(dll, NULL, call_methods, NULL, NULL);
  // With FALSE, R finds only the registered names, not other symbols the library exports.
  R_useDynamicSymbols(dll, FALSE);
  // Runs at load, ahead of any routine, since the conversions build their R calls from the
  // functions in base.
  find_base_functions();
}
