// run(): what every routine shares. Give the call its own continuation
// token, enter Rcpp's random-number scope, run the routine's body (its
// conversions, the operation, the result), leave the scope, and hand R the
// result or the failure, the failure only once every C++ object of the call
// is gone.
#ifndef TARNBECK_RUN_H
#define TARNBECK_RUN_H

#include <Rcpp.h>

#include "base_functions.h"
#include "failure.h"
#include "region.h"

namespace tarnbeck {

// `body()` returns the routine's result, unprotected.
template <typename Body>
SEXP run(Body&& body) {
  const SEXP caller_token = current_token;
  // A token of the call's own, made per call (a cons cell and a small raw
  // vector, garbage once the call is over: it costs no more than keeping a
  // pool), before the call's state changes, so that R's error if it cannot
  // be allocated leaves nothing behind.
  SEXP own = PROTECT(R_MakeUnwindCont());
  current_token = own;

  failure f;
  capture(f, [] { enter_rng_scope(); });
  if (f.kind != failure::none) {
    current_token = caller_token;
    PROTECT(f.payload);
    raise_failure(f);
  }

  SEXP result = R_NilValue;
  capture(f, [&] { result = body(); });
  PROTECT(result);
  PROTECT(f.payload);
  // When a jump waits in the call's token, leaving the scope needs another
  // (R code run there may jump too), made with the caller's state in place
  // for the same reason as the first.
  SEXP exit_token = own;
  if (f.kind == failure::unwind) {
    current_token = caller_token;
    exit_token = R_MakeUnwindCont();
    current_token = exit_token;
  }
  PROTECT(exit_token);
  failure exit;
  capture(exit, [] { exit_rng_scope(); });
  PROTECT(exit.payload);
  current_token = caller_token;

  if (f.kind != failure::none) {
    raise_failure(f);
  }
  if (exit.kind != failure::none) {
    raise_failure(exit);
  }
  UNPROTECT(5);  // own, result, f.payload, exit_token, exit.payload
  return result;
}

}  // namespace tarnbeck

#endif
