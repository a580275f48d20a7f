// The nine operations: plain functions over Rcpp's vector types, one family
// per file. They know nothing of registration and report failures by
// throwing.
#ifndef TARNBECK_OPERATIONS_H
#define TARNBECK_OPERATIONS_H

#include <Rcpp.h>

#include <string>

#include "strings.h"

// Each is called by the routine of the same name (entry.cpp), which the R
// function named beside it calls.

// collapse.cpp. The joined text is marked as collapse.cpp explains.
// paste_collapse()
tarnbeck::marked_string PasteCollapse(Rcpp::CharacterVector x, tarnbeck::marked_string collapse);
// paste_collapse_list()
Rcpp::CharacterVector PasteCollapseListElems(Rcpp::List x, tarnbeck::marked_string collapse);

// interleave.cpp
// interleave_strings()
Rcpp::CharacterVector InterleaveStrings(Rcpp::CharacterVector x, Rcpp::CharacterVector y);
// interleave_string_list()
Rcpp::List InterleaveStringList(Rcpp::List x, Rcpp::List y);
// correct_interleave(): one target
Rcpp::CharacterVector CorrectInterleave0(std::string target, Rcpp::CharacterVector x,
                                         Rcpp::CharacterVector y);
// correct_interleave_list(): a vector of targets
Rcpp::List CorrectInterleave(Rcpp::CharacterVector targets, Rcpp::List x, Rcpp::List y);

// nth.cpp
// nth_elem_num()
Rcpp::NumericVector NumListElemsNthElem(Rcpp::List x, int n);
// nth_elem_chr()
Rcpp::CharacterVector CharListElemsNthElem(Rcpp::List x, int n);

// empties.cpp
// remove_empty_strings()
Rcpp::List StrListRemoveEmpties(Rcpp::List x);

#endif
