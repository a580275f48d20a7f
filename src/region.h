// Protected regions: where the library calls R. An R jump (an error, an
// interrupt, a restart) out of a region cannot skip a C++ destructor: R's
// unwinding is stopped at the region and rethrown as `r_unwind`, and C++
// exceptions thrown inside never travel through R's C frames.
//
// The rule: a call into R that can jump (an allocation, an evaluation, an
// ALTREP method, an interrupt check) is made inside a region, and the code of
// the region keeps no object with a destructor alive across it unless that
// call has a region of its own. Helpers that need a region say so with
// `assert_in_region()`, which a debug build (-DTARNBECK_DEBUG) checks.
#ifndef TARNBECK_REGION_H
#define TARNBECK_REGION_H

#include <Rcpp.h>

#include <csetjmp>
#include <cstdlib>
#include <exception>
#include <type_traits>

namespace tarnbeck {

// An R jump that a region stopped, waiting in its continuation token. The
// routine's run() resumes it with R_ContinueUnwind() once every C++ object of
// the call is gone. Deliberately not a std::exception.
struct r_unwind {
  SEXP token;
};

// How many regions are open on this thread's stack.
extern int region_depth;

// The continuation token of the running routine call, where a region parks
// an R jump until the call's run() (run.h) resumes it. Every call makes its
// own and puts its caller's back before it tells R anything, so a jump
// waiting in one call's token is never overwritten by a call made while it
// waits.
extern SEXP current_token;

inline void assert_in_region() {
#ifdef TARNBECK_DEBUG
  if (region_depth == 0) {
    REprintf("tarnbeck: an R call outside a protected region\n");
    std::abort();
  }
#endif
}

namespace detail {
template <typename Fn>
SEXP call_region_body(Fn& fn, std::false_type) {
  return fn();
}
template <typename Fn>
SEXP call_region_body(Fn& fn, std::true_type) {
  fn();
  return R_NilValue;
}
}  // namespace detail

// Runs `fn` inside a region and returns what it returns (a SEXP,
// unprotected) or R_NilValue. Regions may nest.
template <typename Fn>
SEXP r_safe(Fn&& fn, SEXP token = current_token) {
  struct frame {
    Fn* fn;
    std::exception_ptr error;
    std::jmp_buf jump;
  } f{&fn, nullptr, {}};
  const int depth = region_depth;

  if (setjmp(f.jump)) {
    region_depth = depth;
    throw r_unwind{token};
  }
  SEXP out = R_UnwindProtect(
      [](void* data) -> SEXP {
        frame* f = static_cast<frame*>(data);
        ++region_depth;
        SEXP inner = nullptr;
        try {
          SEXP value = detail::call_region_body(*f->fn, std::is_void<decltype((*f->fn)())>());
          --region_depth;
          return value;
        } catch (r_unwind& u) {
          inner = u.token;
        } catch (...) {
          f->error = std::current_exception();
          --region_depth;
          return R_NilValue;
        }
        // A region inside this one stopped an R jump. Let it go on from here,
        // now that the C++ objects of `fn` are gone, so that this region
        // stops it in turn: returning normally would overwrite the jump's
        // value in a shared token.
        R_ContinueUnwind(inner);
      },
      &f,
      [](void* data, Rboolean jump) {
        if (jump) {
          std::longjmp(static_cast<frame*>(data)->jump, 1);
        }
      },
      &f, token);
  region_depth = depth;
  // The token keeps the last value alive; let the caller protect it instead.
  SETCAR(token, R_NilValue);
  if (f.error) {
    std::rethrow_exception(f.error);
  }
  return out;
}

// Element `i` of `x` as `read` (INTEGER_ELT, REAL_ELT, ...) gives it. An
// ALTREP vector may compute its elements with R code, so those are read
// inside a region.
template <typename T, typename Read>
T read_element(SEXP x, R_xlen_t i, Read read) {
  if (!ALTREP(x)) {
    return read(x, i);
  }
  T value{};
  r_safe([&] { value = read(x, i); });
  return value;
}

}  // namespace tarnbeck

#endif
