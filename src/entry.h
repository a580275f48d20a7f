// invoke(): how every routine runs an operation. Enter Rcpp's random-number
// scope, convert the arguments from the last to the first, call the
// operation, convert its result, leave the scope. A failure anywhere is
// recorded by capture() and handed to R by signal() once every C++ object of
// the call is gone.
#ifndef TARNBECK_ENTRY_H
#define TARNBECK_ENTRY_H

#include <Rcpp.h>

#include <cstddef>
#include <string>
#include <tuple>
#include <utility>

#include "convert.h"
#include "failure.h"
#include "r_call.h"
#include "strings.h"

namespace tarnbeck {

// ---- Arguments and results ------------------------------------------------

// An argument converted for its parameter. A value is kept as it is. For
// an Rcpp vector parameter the R object is kept, and the parameter's handle
// is made from it only when the operation is called: making a handle, or
// copying one, preserves the object with an allocation, so each argument
// gets one.
template <typename T>
struct staged {
  T value;
  T take() { return std::move(value); }
};

template <int RTYPE>
struct staged<Rcpp::Vector<RTYPE>> {
  SEXP object;         // the argument itself, or what `hold` keeps
  Rcpp::RObject hold;  // what converting the argument made, if anything
  Rcpp::Vector<RTYPE> take() const { return Rcpp::Vector<RTYPE>(object); }
};

template <typename T>
staged<T> from_sexp(SEXP x);

template <>
inline staged<marked_string> from_sexp<marked_string>(SEXP x) {
  return {as_string(x)};
}
template <>
inline staged<std::string> from_sexp<std::string>(SEXP x) {
  return {as_string(x).bytes};
}
template <>
inline staged<int> from_sexp<int>(SEXP x) {
  return {as_int(x)};
}
template <>
inline staged<Rcpp::CharacterVector> from_sexp<Rcpp::CharacterVector>(SEXP x) {
  staged<Rcpp::CharacterVector> s;
  s.object = as_character_vector(x, s.hold);
  return s;
}
template <>
inline staged<Rcpp::List> from_sexp<Rcpp::List>(SEXP x) {
  staged<Rcpp::List> s;
  s.object = as_list(x, s.hold);
  return s;
}

// A vector result is handed to R as it is.
template <typename Handle>
SEXP to_sexp(const Handle& x) {
  return x;
}

// A string result becomes a new character vector of one element.
inline SEXP to_sexp(const marked_string& x) {
  check_string_size(x.bytes.size());
  return r_safe([&] {
    SEXP out = PROTECT(Rf_allocVector(STRSXP, 1));
    SET_STRING_ELT(out, 0, new_string(x.bytes.data(), x.bytes.size(), x.encoding));
    UNPROTECT(1);
    return out;
  });
}

template <std::size_t J, typename... P>
using param_t = typename std::tuple_element<J, std::tuple<P...>>::type;

// Converts the arguments from the last to the first, so that the error a
// caller sees is that of the rightmost unacceptable argument, calls `op` and
// returns its result as an R object, protected once.
template <typename R, typename... P, std::size_t... I>
SEXP call_operation(R (*op)(P...), const SEXP* args, std::index_sequence<I...>) {
  constexpr std::size_t last = sizeof...(P) - 1;
  // Braced initialisers run in order: element I converts argument last - I.
  std::tuple<staged<param_t<last - I, P...>>...> converted{
      from_sexp<param_t<last - I, P...>>(args[last - I])...};
  // Taken, so that a long string argument is not copied again.
  SEXP out = to_sexp(op(std::get<last - I>(converted).take()...));
  PROTECT(out);
  return out;
}

// ---- The wrapper ---------------------------------------------------------------

template <typename R, typename... P, typename... S>
SEXP invoke(R (*op)(P...), S... sexp) {
  static_assert(sizeof...(P) == sizeof...(S), "one R argument per parameter");
  const SEXP args[] = {sexp...};

  // This call's own token: from the pool, or made before any C++ object
  // exists, so that R's error if it cannot be allocated leaves nothing
  // behind. `tokens` counts the ones protected here.
  SEXP outer = current_token;
  int level = call_depth;
  int tokens = 0;
  auto token_for = [&](int which) {
    if (level < token_levels) {
      return pooled_token(level, which);
    }
    ++tokens;
    return PROTECT(R_MakeUnwindCont());
  };
  current_token = token_for(0);
  ++call_depth;
  auto leave = [&] {
    --call_depth;
    current_token = outer;
  };

  failure f;
  capture(f, [] { r_safe([] { Rcpp::internal::enterRNGScope(); }); });
  if (f.kind != failure::none) {
    leave();
    signal(f);
  }
  SEXP result = R_NilValue;
  capture(f, [&] { result = call_operation(op, args, std::index_sequence_for<P...>()); });
  if (f.kind == failure::unwind) {
    // The jump waits in the call's token: leaving the scope needs another.
    leave();  // should R fail to allocate it
    SEXP exit_token = token_for(1);
    ++call_depth;
    current_token = exit_token;
  }
  failure exit;
  capture(exit, [] { r_safe([] { Rcpp::internal::exitRNGScope(); }); });
  leave();

  if (f.kind != failure::none) {
    signal(f);
  }
  if (exit.kind != failure::none) {
    signal(exit);
  }
  UNPROTECT(1 + tokens);  // result, tokens
  return result;
}

}  // namespace tarnbeck

#endif
