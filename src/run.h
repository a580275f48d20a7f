// run(): the boundary every routine call passes through. The call's body
// (its conversions, the operation and the result) runs inside one
// R_UnwindProtect region with a continuation token of the call's own:
// an R jump from anywhere in the body (an error, an interrupt, a restart)
// stops there, and so does a C++ exception. Then, with nothing left of the
// call that has a destructor and Rcpp's random-number scope left, R is
// handed the result or the failure.
//
// The rules of the boundary follow from its shape. The body's C++ memory
// is the routine's `Scratch`, owned by run_body()'s frame outside the
// region, so a jump out of the body skips no destructor that frees memory;
// objects the body creates itself are trivially destructible or live only
// between two points where nothing can jump. What the body must protect it
// holds in the call's slots (`holds`), never with a PROTECT it leaves, so
// R's protection stack is as run() left it however the body ends and
// run()'s one fixed UNPROTECT matches it. Outside the region nothing raises
// an R error while the call owns C++ memory or has changed any state.
#ifndef TARNBECK_RUN_H
#define TARNBECK_RUN_H

#include <Rinternals.h>

#include <csetjmp>
#include <exception>

#include "failure.h"

namespace tarnbeck {

// The call's protected slots: run() protects them, empty, right after the
// continuation token; the body sets in them what it must protect
// (REPROTECT neither allocates nor fails).
class holds {
 public:
  enum slot {
    result,
    arg1,  // what is made of the first argument: a converted vector, or the
    arg2,  // string of a one-string argument, while it is copied
    arg3,
    elt1,       // a list position's elements; in nth.cpp the element, and what
    elt2,       // is made of it
    elt_names,  // an element's names
    out_names,  // the names of an element's cleaned copy
    piece,      // the R string being copied, translated or compared
    part,       // an R string made to be translated (a slice of a piece), or
                // to ask R about a mark
    target,     // the target of a list position
    call,       // a call the library evaluates
    names,      // a list's names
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
// Rcpp's entry points are looked up on first use and stored once all are found.
void enter_rng_scope();
// After a failed body (`failed`) an R error in leaving the scope is
// dropped, so that R is told of the call's own failure.
void exit_rng_scope(bool failed);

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
    std::jmp_buf landing;
  } f{&body, &scratch, &h, &out, {}};
  // An R jump out of the body lands here, past the region.
  if (setjmp(f.landing) != 0) {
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
      [](void* data, Rboolean jumping) {
        if (jumping) {
          std::longjmp(static_cast<frame*>(data)->landing, 1);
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
  SEXP token = PROTECT(R_MakeUnwindCont());
  PROTECT_INDEX first;
  PROTECT_WITH_INDEX(R_NilValue, &first);
  for (int k = 1; k < holds::count; ++k) {
    PROTECT(R_NilValue);
  }
  holds h(first);
  enter_rng_scope();
  outcome out;
  detail::run_body<Scratch>(body, h, token, out);
  exit_rng_scope(out.kind != outcome::returned);
  if (out.kind == outcome::jump) {
    R_ContinueUnwind(token);
  }
  if (out.kind != outcome::returned) {
    raise_failure(out);
  }
  // A PROTECT the body left is not hidden: the stack stays one deeper,
  // which R's own balance check reports as a "stack imbalance" (naming the
  // .Call, or from byte-compiled code the next builtin that checks).
  UNPROTECT(holds::count + 1);
  return out.value;
}

// For routines that need no C++ memory.
struct no_scratch {};

// A function pointer as another function type, through void (*)(), which
// stands for any function type without a cast warning.
template <typename To, typename From>
To function_cast(From* fn) {
  return reinterpret_cast<To>(reinterpret_cast<void (*)()>(fn));
}

}  // namespace tarnbeck

#endif
