// Evaluating the R calls that conversions make (as.character(), as.list()),
// so that an R error or interrupt in them becomes a C++ exception.
#ifndef TARNBECK_GUARDED_EVAL_H
#define TARNBECK_GUARDED_EVAL_H

#include <Rcpp.h>

#include <exception>
#include <string>
#include <utility>

namespace tarnbeck {

// An R error raised by R code that a conversion evaluated. R sees it with
// the class "Rcpp::eval_error" and the R error's own message, with that
// message's encoding mark: Rcpp's class of that name would decorate the
// message.
class eval_error : public std::exception {
 public:
  eval_error(std::string message, cetype_t encoding)
      : message_(std::move(message)), encoding_(encoding) {}
  const char* what() const noexcept override { return message_.c_str(); }
  cetype_t encoding() const noexcept { return encoding_; }

 private:
  std::string message_;
  cetype_t encoding_;
};

// An interrupt condition caught in R code that a conversion evaluated: the
// call ends, and the interrupt is signalled again once the call's C++
// objects are gone.
struct caught_interrupt {};

// Evaluates `call` in the global environment as
// tryCatch(list(evalq(call, globalenv())), error = identity, interrupt = identity):
// an R error becomes `eval_error`, an interrupt `caught_interrupt`. The
// value comes back wrapped in a list without attributes, which no caught
// condition is, so no value can pass for a condition. `call` must be
// protected; the value is not.
SEXP guarded_eval(SEXP call);

}  // namespace tarnbeck

#endif
