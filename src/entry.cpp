// The nine routines R calls (registered in src/init.cpp).
//
// Every routine is written out the same way inside run() (run.h): the
// arguments converted from the last to the first, so that the error a
// caller sees is that of the rightmost unacceptable argument; the
// operation; its result as an R object. An argument that already has its
// type is the caller's own object: it gets its Rcpp handle only when the
// operation is called, and the `*_made` objects keep alive whatever a
// conversion made.

#include <utility>

#include "convert.h"
#include "operations.h"
#include "run.h"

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
    SEXP x = r_list_from_sexp(x_sexp, x_made);
    return CharListElemsNthElem(List(x), n);
  });
}

// correct_interleave_list()
SEXP tarnbeck_CorrectInterleave(SEXP targets_sexp, SEXP x_sexp, SEXP y_sexp) {
  return run([&]() -> SEXP {
    RObject y_made, x_made, targets_made;
    SEXP y = r_list_from_sexp(y_sexp, y_made);
    SEXP x = r_list_from_sexp(x_sexp, x_made);
    SEXP targets = r_chr_from_sexp(targets_sexp, targets_made);
    return CorrectInterleave(CharacterVector(targets), List(x), List(y));
  });
}

// correct_interleave()
SEXP tarnbeck_CorrectInterleave0(SEXP target_sexp, SEXP x_sexp, SEXP y_sexp) {
  return run([&]() -> SEXP {
    RObject y_made, x_made;
    SEXP y = r_chr_from_sexp(y_sexp, y_made);
    SEXP x = r_chr_from_sexp(x_sexp, x_made);
    std::string target = string_from_r_chr1(target_sexp).bytes;
    return CorrectInterleave0(std::move(target), CharacterVector(x), CharacterVector(y));
  });
}

// interleave_string_list()
SEXP tarnbeck_InterleaveStringList(SEXP x_sexp, SEXP y_sexp) {
  return run([&]() -> SEXP {
    RObject y_made, x_made;
    SEXP y = r_list_from_sexp(y_sexp, y_made);
    SEXP x = r_list_from_sexp(x_sexp, x_made);
    return InterleaveStringList(List(x), List(y));
  });
}

// interleave_strings()
SEXP tarnbeck_InterleaveStrings(SEXP x_sexp, SEXP y_sexp) {
  return run([&]() -> SEXP {
    RObject y_made, x_made;
    SEXP y = r_chr_from_sexp(y_sexp, y_made);
    SEXP x = r_chr_from_sexp(x_sexp, x_made);
    return InterleaveStrings(CharacterVector(x), CharacterVector(y));
  });
}

// nth_elem_num()
SEXP tarnbeck_NumListElemsNthElem(SEXP x_sexp, SEXP n_sexp) {
  return run([&]() -> SEXP {
    int n = int_from_sexp(n_sexp);
    RObject x_made;
    SEXP x = r_list_from_sexp(x_sexp, x_made);
    return NumListElemsNthElem(List(x), n);
  });
}

// paste_collapse()
SEXP tarnbeck_PasteCollapse(SEXP x_sexp, SEXP collapse_sexp) {
  return run([&]() -> SEXP {
    marked_string collapse = string_from_r_chr1(collapse_sexp);
    RObject x_made;
    SEXP x = r_chr_from_sexp(x_sexp, x_made);
    return string_to_r_chr1(PasteCollapse(CharacterVector(x), std::move(collapse)));
  });
}

// paste_collapse_list()
SEXP tarnbeck_PasteCollapseListElems(SEXP x_sexp, SEXP collapse_sexp) {
  return run([&]() -> SEXP {
    marked_string collapse = string_from_r_chr1(collapse_sexp);
    RObject x_made;
    SEXP x = r_list_from_sexp(x_sexp, x_made);
    return PasteCollapseListElems(List(x), std::move(collapse));
  });
}

// remove_empty_strings()
SEXP tarnbeck_StrListRemoveEmpties(SEXP x_sexp) {
  return run([&]() -> SEXP {
    RObject x_made;
    SEXP x = r_list_from_sexp(x_sexp, x_made);
    return StrListRemoveEmpties(List(x));
  });
}

}  // extern "C"
