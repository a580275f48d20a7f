// run(): the boundary every routine call passes through. The call's body
// (its conversions, the operation and the result) runs inside one
// R_UnwindProtect region with a continuation token of the call's own:
// an R jump from anywhere in the body (an error, an interrupt, a restart)
// stops there, and so does a C++ exception. Then, with every C++ object of
// the call gone and Rcpp's random-number scope left, R is handed the result
// or the failure.
//
// The shape keeps the rules: the body holds nothing with a destructor (what
// needs C++ memory is the routine's `Scratch`, owned by run_body()'s frame
// outside the region); whatever the body must keep across a point where R
// code may run it holds in the call's slots (`holds`), which never unbalance
// R's protection stack, however the body ends; and outside the region
// nothing raises an R error while the call owns C++ memory or has changed
// any state.
#ifndef TARNBECK_RUN_H
#define TARNBECK_RUN_H

#include <Rinternals.h>

#include <csetjmp>
#include <exception>

#include "failure.h"

namespace tarnbeck {

// The call's protected slots: run() protects them, empty, before anything
// else; the body puts in them what it must keep alive (REPROTECT neither
// allocates nor fails).
class holds {
 public:
  enum slot {
    result,
    arg1,
    arg2,
    arg3,
    elt1,  // the elements of a list position
    elt2,
    elt_names,  // an element's names
    string1,    // an R string read across an interrupt check or an allocation
    string2,
    names,  // a list's names
    count
  };
  explicit holds(PROTECT_INDEX first) : first_(first) {}
  SEXP set(slot k, SEXP x) const {
    REPROTECT(x, first_ + k);
    return x;
  }

 private:
  PROTECT_INDEX first_;
};

// Rcpp's random-number scope, entered and left by every call (run.cpp).
// Rcpp's entry points are looked up on first use and kept once found.
void enter_rng_scope();
void exit_rng_scope();
// Leaves the scope after a failed body: an R error in leaving it is
// dropped, so that R is told of the call's own failure.
void exit_rng_scope_after_failure();

namespace detail {

// Runs the body in the region. Owns the call's C++ memory: it is freed when
// this returns, whichever way the body ended.
template <typename Scratch, typename Body>
void run_body(Body& body, const holds& h, SEXP token, outcome& out) {
  Scratch scratch;
  struct frame {
    Body* body;
    Scratch* scratch;
    const holds* h;
    outcome* out;
    std::jmp_buf jump;
  } f{&body, &scratch, &h, &out, {}};
  if (setjmp(f.jump) != 0) {
    out.kind = outcome::jump;
    return;
  }
  SEXP value = R_UnwindProtect(
      [](void* data) -> SEXP {
        frame* f = static_cast<frame*>(data);
        try {
          return (*f->body)(*f->scratch, *f->h);
        } catch (...) {
          describe_exception(*f->out);
        }
        return R_NilValue;
      },
      &f,
      [](void* data, Rboolean jump) {
        if (jump) {
          std::longjmp(static_cast<frame*>(data)->jump, 1);
        }
      },
      &f, token);
  out.value = h.set(holds::result, value);
}

}  // namespace detail

// `body(scratch, holds)` returns the routine's result, unprotected.
// Nothing in this frame has a destructor: an R error raised here (by the
// protections before the call starts, by the random-number scope, or in
// handing R the failure) skips nothing.
template <typename Scratch, typename Body>
SEXP run(Body body) {
  SEXP token = R_MakeUnwindCont();
  PROTECT_INDEX first;
  PROTECT_WITH_INDEX(token, &first);
  // The slots, and a spare that keeps room for the count of what the body
  // left protected (below).
  for (int k = 0; k <= holds::count; ++k) {
    PROTECT(R_NilValue);
  }
  holds h(first + 1);
  enter_rng_scope();
  outcome out;
  detail::run_body<Scratch>(body, h, token, out);
  if (out.kind == outcome::returned) {
    exit_rng_scope();
  } else {
    exit_rng_scope_after_failure();
  }
  // Whatever the body left protected (an exception may have ended it
  // between a PROTECT and its UNPROTECT) goes with the call's own. Popping
  // one first (the spare, or one the body left) makes room to find the top.
  UNPROTECT(1);
  PROTECT_INDEX top;
  PROTECT_WITH_INDEX(R_NilValue, &top);
  if (out.kind == outcome::jump) {
    R_ContinueUnwind(token);
  }
  if (out.kind != outcome::returned) {
    raise_failure(out);
  }
  UNPROTECT(top - first + 1);
  return out.value;
}

// For routines that need no C++ memory.
struct no_scratch {};

}  // namespace tarnbeck

#endif
