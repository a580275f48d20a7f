// The string and list operations. Plain functions over Rcpp's vector types;
// they know nothing of registration and report failures by throwing.
#ifndef TARNBECK_OPERATIONS_H
#define TARNBECK_OPERATIONS_H

#include <Rcpp.h>

#include <string>

// Collapsing
std::string PasteCollapse(Rcpp::CharacterVector x, std::string sep);
Rcpp::CharacterVector PasteCollapseListElems(Rcpp::List x, std::string sep);

// Interleaving
Rcpp::CharacterVector InterleaveStrings(Rcpp::CharacterVector first, Rcpp::CharacterVector second);
Rcpp::List InterleaveStringList(Rcpp::List first, Rcpp::List second);

// Interleave correction
Rcpp::CharacterVector CorrectInterleave0(std::string target, Rcpp::CharacterVector first,
                                         Rcpp::CharacterVector second);
Rcpp::List CorrectInterleave(Rcpp::CharacterVector targets, Rcpp::List first, Rcpp::List second);

// N-th element extraction
Rcpp::NumericVector NumListElemsNthElem(Rcpp::List x, int n);
Rcpp::CharacterVector CharListElemsNthElem(Rcpp::List x, int n);

// Empty-string removal
Rcpp::List StrListRemoveEmpties(Rcpp::List x);

#endif
