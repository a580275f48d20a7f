// Calling R from C++: protected regions, which turn an R jump into a C++
// exception; the guarded evaluation that conversions use; base R's own
// function objects; and the checks for a user interrupt in long loops.
#ifndef TARNBECK_R_CALL_H
#define TARNBECK_R_CALL_H

#include <Rcpp.h>

#include <csetjmp>
#include <exception>
#include <string>
#include <type_traits>

namespace tarnbeck {

// ---- Protected regions --------------------------------------------------------

// An R error, interrupt or restart that `r_safe()` stopped at the C++
// boundary, waiting in its continuation token. The entry wrapper resumes it
// with R_ContinueUnwind() once every C++ object of the call is gone.
// Deliberately not a std::exception.
struct r_unwind {
  SEXP token;
};

// The continuation token of the running call. Every routine call has its
// own (see entry.h) and puts the caller's back before it tells R anything,
// so a jump waiting in one call's token is never overwritten by a call made
// while it waits (R code run when leaving the random-number scope may call a
// routine again).
extern SEXP current_token;

// Tokens for calls nested up to `token_levels` deep, two per level (the
// call's own, and one for leaving the random-number scope while a jump waits
// in the first), made once when the library is loaded so that a call
// allocates none. `call_depth` counts the routine calls running.
constexpr int token_levels = 64;
extern int call_depth;
SEXP pooled_token(int level, int which);
void make_token_pool();

namespace detail {
template <typename Fn>
SEXP call(Fn& fn, std::false_type) {
  return fn();
}
template <typename Fn>
SEXP call(Fn& fn, std::true_type) {
  fn();
  return R_NilValue;
}
}  // namespace detail

// Runs `fn`, which calls R, so that an R jump out of it cannot skip a C++
// destructor: R's unwinding is stopped here and rethrown as `r_unwind`, and
// C++ exceptions thrown by `fn` never travel through R's C frames. `fn`
// itself must keep no object with a destructor alive across its R calls.
// Regions may nest. Returns what `fn` returns (a SEXP, unprotected) or
// R_NilValue.
template <typename Fn>
SEXP r_safe(Fn&& fn, SEXP token = current_token) {
  struct frame {
    Fn* fn;
    std::exception_ptr error;
    std::jmp_buf jump;
  } f{&fn, nullptr, {}};

  if (setjmp(f.jump)) {
    throw r_unwind{token};
  }
  SEXP out = R_UnwindProtect(
      [](void* data) -> SEXP {
        frame* f = static_cast<frame*>(data);
        SEXP inner = nullptr;
        try {
          return detail::call(*f->fn, std::is_void<decltype((*f->fn)())>());
        } catch (r_unwind& u) {
          inner = u.token;
        } catch (...) {
          f->error = std::current_exception();
          return R_NilValue;
        }
        // A region inside this one stopped an R jump. Let it go on from
        // here, now that the C++ objects of `fn` are gone, so that this
        // region stops it in turn: returning normally would overwrite the
        // jump's value in a shared token.
        R_ContinueUnwind(inner);
      },
      &f,
      [](void* data, Rboolean jump) {
        if (jump) {
          std::longjmp(static_cast<frame*>(data)->jump, 1);
        }
      },
      &f, token);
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

// ---- Interrupts -------------------------------------------------------------------

// Long loops let R act on a user interrupt every `check_every` elements of
// work, counted across loops so that a list of short vectors is checked as
// often as one long vector. Only inside a region: the interrupt is an R jump.
constexpr R_xlen_t check_every = 1 << 14;
extern R_xlen_t unchecked_work;

inline void did_work(R_xlen_t n) {
  unchecked_work += n;
  if (unchecked_work >= check_every) {
    unchecked_work = 0;
    R_CheckUserInterrupt();
  }
}

// Runs `body(lo, hi)` over [0, n) in slices of at most `check_every`
// elements, checking for an interrupt after each, until `body` returns false.
// Returns whether every slice was run.
template <typename Body>
bool in_slices(R_xlen_t n, Body&& body) {
  for (R_xlen_t lo = 0; lo < n;) {
    R_xlen_t hi = n - lo > check_every ? lo + check_every : n;
    if (!body(lo, hi)) {
      return false;
    }
    did_work(hi - lo);
    lo = hi;
  }
  return true;
}

// ---- Base R's functions -----------------------------------------------------------

// The base R functions that the library calls for its own purposes, taken
// from the base namespace when the library is loaded. Calls are built with
// these objects in function position, so that nothing the global environment
// holds can stand in for them; S3 methods still dispatch.
struct base_functions {
  SEXP as_character, as_list, condition_message, eval_q, identity, list, quote,
      simple_error, stop, sys_calls, try_catch;
};
extern base_functions base;

// Fills `base`; called once from R_init_tarnbeck.
void find_base_functions();

// ---- Guarded evaluation ---------------------------------------------------------

// An R error raised by R code that a conversion evaluated. R sees it with
// the class "Rcpp::eval_error" and the R error's own message: Rcpp's class
// of that name would decorate the message.
class eval_error : public std::exception {
 public:
  explicit eval_error(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Evaluates `call` in the global environment as
// tryCatch(list(evalq(call, globalenv())), error = identity, interrupt = identity):
// an R error becomes `eval_error`, an interrupt
// Rcpp::internal::InterruptedException. The value comes back wrapped in a
// list without attributes, which no caught condition is, so no value can
// pass for a condition. `call` must be protected.
SEXP guarded_eval(SEXP call);

}  // namespace tarnbeck

#endif
