// Conversions between R objects and the operations' parameter types, shared
// by the entry wrappers and the list operations, and the one tool that lets
// C++ code call R safely.
#ifndef TARNBECK_CONVERT_H
#define TARNBECK_CONVERT_H

#include <Rcpp.h>

#include <csetjmp>
#include <cstddef>
#include <exception>
#include <string>
#include <type_traits>

namespace tarnbeck {

// ---- Calling R from C++ ----------------------------------------------------

// An R error, interrupt or restart that `r_safe()` stopped at the C++
// boundary. The entry wrapper resumes it with R_ContinueUnwind() once every
// C++ object of the call is gone. Deliberately not a std::exception.
struct r_unwind {
  SEXP token;
};

// The continuation tokens that R_UnwindProtect() records a jump in, made
// once when the library is loaded. A caught jump waits in its token until the
// wrapper resumes it, so the wrapper's own clean-up after a failure (leaving
// the random-number scope) records in `scope_token` and cannot overwrite it.
extern SEXP unwind_token;
extern SEXP scope_token;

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

// Runs `fn`, which calls R, so that an R longjmp out of it cannot skip a C++
// destructor: R's unwinding is stopped here and rethrown as `r_unwind`, and
// C++ exceptions thrown by `fn` never travel through R's C frames. `fn`
// itself must keep no object with a destructor alive across its R calls.
// Returns what `fn` returns (a SEXP, unprotected) or R_NilValue.
template <typename Fn>
SEXP r_safe(Fn&& fn, SEXP token = unwind_token) {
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
        try {
          return detail::call(*f->fn, std::is_void<decltype((*f->fn)())>());
        } catch (...) {
          f->error = std::current_exception();
          return R_NilValue;
        }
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
// tryCatch(evalq(call, globalenv()), error = identity, interrupt = identity):
// an R error becomes `eval_error`, an interrupt
// Rcpp::internal::InterruptedException. `call` must be protected.
SEXP guarded_eval(SEXP call);

// ---- Conversions ------------------------------------------------------------
// One function per kind of parameter. A refusal throws Rcpp::not_compatible
// with the message R users see.

// A character vector of one element; its bytes exactly as R stores them.
std::string as_string(SEXP x);

// A character vector as it is; atomic vectors through R's as.character
// (factors give their labels); a symbol as its name.
Rcpp::CharacterVector as_character_vector(SEXP x);

// A list as it is; anything else through R's as.list.
Rcpp::List as_list(SEXP x);

// A one-element atomic vector, truncated to an integer (NA and values out of
// range give NA_INTEGER).
int as_int(SEXP x);

// A double vector as it is; logical, integer, complex and raw vectors coerced.
Rcpp::NumericVector as_numeric_vector(SEXP x);

// ---- Strings ----------------------------------------------------------------

// The text of an R string: its bytes as stored, NA_STRING reading as "NA"
// (which is what R stores for it).
struct text {
  const char* data;
  std::size_t size;
};

inline text string_text(SEXP chr) {
  return text{R_CHAR(chr), static_cast<std::size_t>(LENGTH(chr))};
}

// R refuses strings longer than INT_MAX bytes with an R error; check first
// so that the refusal is a C++ exception.
void check_string_size(std::size_t size);

// A new R string in the native encoding. The caller checks the size first and
// calls this where an R error cannot skip a destructor.
inline SEXP new_string(const char* data, std::size_t size) {
  return Rf_mkCharLenCE(data, static_cast<int>(size), CE_NATIVE);
}

// A new character vector of length 1 holding NA_STRING, the answer of the
// operations to input they cannot serve. Allocates: call it inside r_safe().
SEXP na_answer();

// ---- List elements ------------------------------------------------------------
// The list operations read elements through these: an element that already
// has the wanted type is used as it is, without a handle; one that needs
// converting is converted and kept alive by `hold` until the next one.

// Long lists are bound by memory latency, every element being an R object
// of its own: loops ask for the element this many places on as they go.
constexpr R_xlen_t ahead = 16;

inline void prefetch_elt(SEXP list, R_xlen_t i, R_xlen_t n) {
  if (i + ahead < n) {
    __builtin_prefetch(VECTOR_ELT(list, i + ahead));
  }
}

inline SEXP character_elt(SEXP list, R_xlen_t i, Rcpp::RObject& hold) {
  SEXP x = VECTOR_ELT(list, i);
  if (TYPEOF(x) == STRSXP) {
    return x;
  }
  hold = as_character_vector(x);
  return hold;
}

}  // namespace tarnbeck

#endif
