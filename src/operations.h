// The nine operations: plain functions over Rcpp's vector types, one family
// per file. They know nothing of registration and report failures by
// throwing.
#ifndef TARNBECK_OPERATIONS_H
#define TARNBECK_OPERATIONS_H

#include <Rcpp.h>

#include <string>

#include "strings.h"

// collapse.cpp
// The joined text is marked as collapse.cpp explains.
tarnbeck::marked_string PasteCollapse(Rcpp::CharacterVector x, tarnbeck::marked_string collapse);
Rcpp::CharacterVector PasteCollapseListElems(Rcpp::List x, tarnbeck::marked_string collapse);

// interleave.cpp
Rcpp::CharacterVector InterleaveStrings(Rcpp::CharacterVector x, Rcpp::CharacterVector y);
Rcpp::List InterleaveStringList(Rcpp::List x, Rcpp::List y);
Rcpp::CharacterVector CorrectInterleave0(std::string target, Rcpp::CharacterVector x,
                                         Rcpp::CharacterVector y);
Rcpp::List CorrectInterleave(Rcpp::CharacterVector targets, Rcpp::List x, Rcpp::List y);

// nth.cpp
Rcpp::NumericVector NumListElemsNthElem(Rcpp::List x, int n);
Rcpp::CharacterVector CharListElemsNthElem(Rcpp::List x, int n);

// empties.cpp
Rcpp::List StrListRemoveEmpties(Rcpp::List x);

#endif
