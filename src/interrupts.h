// The points where a call lets R code run, and long loops that let R act
// on a user interrupt.
//
// R code may run mid-call at an interrupt check (a calling handler that
// resumes), at an evaluation (a conversion's method), at a coercion (a
// warning's handler) and at every allocation (a finalizer); the methods of
// an ALTREP vector (its length, data and elements) may run R code too,
// though base R's classes do only by allocating. Whatever the call reads
// across one of these points it holds itself (nth.cpp's common paths ask
// an element for its length and data while only the list holds it, which
// none of base R's classes runs R code for). Every point but the
// allocations and ALTREP methods goes through r_code_may_run() with a tag
// that names the site:
// in the torture build (-DTARNBECK_TORTURE) it calls a hook set from R, which
// may change the call's input by reference and collect, and every unit of
// work is checked for an interrupt; the suite runs every tagged site so.
#ifndef TARNBECK_INTERRUPTS_H
#define TARNBECK_INTERRUPTS_H

#include <R_ext/Utils.h>
#include <Rinternals.h>

#include <cstddef>

namespace tarnbeck {

#ifdef TARNBECK_TORTURE
void r_code_may_run(const char* tag);
extern "C" SEXP tarnbeck_torture_hook(SEXP fn);
constexpr R_xlen_t check_every = 1;
#else
inline void r_code_may_run(const char*) {}
// Long loops let R act on an interrupt every `check_every` units of work
// (elements, or `bytes_per_unit` bytes of a long string), counted across
// loops so that a list of short vectors is checked as often as one long
// vector.
constexpr R_xlen_t check_every = 1 << 14;
#endif

// The work done since the last interrupt check, across loops and calls.
extern R_xlen_t unchecked_work;

// Counts `n` units of work and, once enough have been done since the last
// check, checks for an interrupt at the site `tag`.
inline void count_work(const char* tag, R_xlen_t n) {
  unchecked_work += n;
  if (unchecked_work >= check_every) {
    unchecked_work = 0;
    r_code_may_run(tag);
    R_CheckUserInterrupt();
  }
}

// Runs `body(lo, hi)` over [0, n) in slices of at most `check_every` units,
// counting the work of each slice it completes, until `body` returns
// false. Returns whether every slice was run.
template <typename Body>
bool in_slices(const char* tag, R_xlen_t n, Body&& body) {
  for (R_xlen_t lo = 0; lo < n;) {
    R_xlen_t hi = n - lo > check_every ? lo + check_every : n;
    if (!body(lo, hi)) {
      return false;
    }
    count_work(tag, hi - lo);
    lo = hi;
  }
  return true;
}

// Runs `body(i)` for each i of [from, to), counting the work in slices as
// in_slices() does.
template <typename Body>
void for_each_checked(const char* tag, R_xlen_t from, R_xlen_t to, Body&& body) {
  in_slices(tag, to - from, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t i = from + lo; i < from + hi; ++i) {
      body(i);
    }
    return true;
  });
}

// Work within long strings is counted by the byte: this many bytes, copied,
// compared or translated, count as `check_every` units (in the torture
// build, every byte is a unit).
constexpr std::size_t bytes_per_check = std::size_t{1} << 20;

#ifdef TARNBECK_TORTURE
constexpr std::size_t bytes_per_unit = 1;
#else
constexpr std::size_t bytes_per_unit = bytes_per_check / static_cast<std::size_t>(check_every);
#endif

inline void count_bytes(const char* tag, std::size_t n) {
  count_work(tag, static_cast<R_xlen_t>(n / bytes_per_unit));
}

// Runs `body(at, n)` over the bytes [0, size) in slices of at most
// `bytes_per_check`, counting each slice, until `body` returns 0. `body`
// returns how many of its `n` bytes it took (a translation may stop short
// of a character's end). Returns whether every byte was taken. The caller
// holds the R string the bytes belong to.
template <typename Body>
bool in_byte_slices(const char* tag, std::size_t size, Body&& body) {
  for (std::size_t at = 0; at < size;) {
    std::size_t n = size - at < bytes_per_check ? size - at : bytes_per_check;
    std::size_t took = body(at, n);
    if (took == 0) {
      return false;
    }
    count_bytes(tag, took);
    at += took;
  }
  return true;
}

// R's evaluation of `call` (in the global environment unless said
// otherwise), at the site `tag`.
inline SEXP r_eval(const char* tag, SEXP call, SEXP env = R_GlobalEnv) {
  r_code_may_run(tag);
  return Rf_eval(call, env);
}

// R's coercion of `x` to `type`, which may warn (and so run a handler), at
// the site `tag`.
inline SEXP r_coerce(const char* tag, SEXP x, SEXPTYPE type) {
  r_code_may_run(tag);
  return Rf_coerceVector(x, type);
}

}  // namespace tarnbeck

#endif
