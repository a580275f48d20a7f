// Catching the failure of a routine call, and handing it to R once nothing
// of C++ is left to unwind.
#ifndef TARNBECK_FAILURE_H
#define TARNBECK_FAILURE_H

#include <Rcpp.h>

#include <exception>

#include "convert.h"
#include "region.h"

namespace tarnbeck {

// How a step of a call failed, recorded by `capture()` once the C++
// objects of that step are gone.
struct failure {
  // caught_interrupt: an interrupt condition that the guard of a conversion
  // caught in the R code it ran (convert.cpp). An interrupt anywhere else
  // is an R jump like any other: `unwind`.
  enum kind_t { none, caught_interrupt, error, unwind } kind = none;
  // The R condition of an error (unprotected: the caller protects it at
  // once; R_NilValue when it could not be built), or the token in which an
  // R jump waits.
  SEXP payload = R_NilValue;
  // The error's message, raised as a plain R error when no condition could
  // be built: copied, because the exception is gone by then. Written only
  // on failure (clearing 8 KB would cost every call).
  char message[8192];
};

// Record `e` in `f`. Building the condition runs R code; an R jump out of
// it (an interrupt, a time limit) is what the call then hands to R, in place
// of the error.
void describe(failure& f, const std::exception& e) noexcept;
// Record an exception of no known type: a plain R error.
void describe_unknown(failure& f) noexcept;

// Runs `fn` and records in `f` how it failed, if it did.
template <typename Fn>
void capture(failure& f, Fn&& fn) noexcept {
  try {
    fn();
  } catch (caught_interrupt&) {
    f.kind = failure::caught_interrupt;
  } catch (r_unwind& u) {
    f.kind = failure::unwind;
    f.payload = u.token;
  } catch (std::exception& e) {
    describe(f, e);
  } catch (...) {
    describe_unknown(f);
  }
}

// Tells R of the failure: R's stop() on the condition, the caught interrupt
// signalled again, or the R jump resumed. Nothing of C++ may be alive in the caller's frames.
[[noreturn]] void raise_failure(const failure& f);

}  // namespace tarnbeck

#endif
