// The least a routine of this package does: enter and leave Rcpp's
// random-number scope around nothing. Built by bench/run.R for the
// "rng scope" rows.
#include <Rcpp.h>

extern "C" SEXP bench_rng_scope(SEXP x) {
  Rcpp::internal::enterRNGScope();
  Rcpp::internal::exitRNGScope();
  return x;
}
