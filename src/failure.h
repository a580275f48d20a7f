// How a call's body failed, and handing that failure to R once the body's
// region is left. The exception types here are the library's own; it also
// throws std::length_error, which, as any other standard exception, is
// described by its own type.
#ifndef TARNBECK_FAILURE_H
#define TARNBECK_FAILURE_H

#include <Rinternals.h>

namespace tarnbeck {

// A conversion refused its argument: R sees class "Rcpp::not_compatible"
// and `message`, a literal.
struct refusal {
  const char* message;
};

// An R error raised by R code that a conversion evaluated: R sees class
// "Rcpp::eval_error" and the error's own message, the R string `message`,
// which the call holds in one of its slots until it ends. (An error of
// as.list() becomes a refusal instead: r_list_from_sexp().)
struct eval_error {
  SEXP message;
};

// An interrupt condition caught in R code that a conversion evaluated: the
// call ends, and R's own interrupt is raised once its region is left.
struct caught_interrupt {};

// How the body ended. Trivially destructible: it lives in run()'s frame.
struct outcome {
  enum kind_t { returned, jump, error, interrupt, unknown } kind = returned;
  SEXP value = R_NilValue;
  // An R error's message as R gave it, or nullptr for the library's own
  // exceptions, whose type and message are copied while they are caught,
  // since they are gone when the catch ends.
  SEXP r_message = nullptr;
  char type[256];
  char message[1024];
};

// Records in `out` the exception being handled. Calls nothing of R's.
void describe_exception(outcome& out) noexcept;

// Hands R the failure in `out` (not a jump): R's stop() on the condition,
// R's own interrupt, or for an exception of unknown type R's error "c++
// exception (unknown reason)".
[[noreturn]] void raise_failure(const outcome& out);

}  // namespace tarnbeck

#endif
