// Letting R act on a user interrupt during long work. An interrupt check
// is a point where R code may run (handlers, hooks, and a "resume" restart
// that lets the call go on): what the call reads across one it holds.
#ifndef TARNBECK_INTERRUPTS_H
#define TARNBECK_INTERRUPTS_H

#include <R_ext/Utils.h>
#include <Rinternals.h>

#include <cstddef>

namespace tarnbeck {

// Long loops let R act on an interrupt every `check_every` units of work
// (elements, or bytes of long strings), counted across loops so that a list
// of short vectors is checked as often as one long vector.
constexpr R_xlen_t check_every = 1 << 14;
extern R_xlen_t unchecked_work;

// Counts `n` units of work and checks for an interrupt once enough have
// been done since the last check.
inline void count_work(R_xlen_t n) {
  unchecked_work += n;
  if (unchecked_work >= check_every) {
    unchecked_work = 0;
    R_CheckUserInterrupt();
  }
}

// Runs `body(lo, hi)` over [0, n) in slices of at most `check_every` units,
// counting each slice's work, until `body` returns false. Returns whether
// every slice was run.
template <typename Body>
bool in_slices(R_xlen_t n, Body&& body) {
  for (R_xlen_t lo = 0; lo < n;) {
    R_xlen_t hi = n - lo > check_every ? lo + check_every : n;
    if (!body(lo, hi)) {
      return false;
    }
    count_work(hi - lo);
    lo = hi;
  }
  return true;
}

// Work within long strings is counted by the byte: this many bytes, copied,
// compared or translated, count as `check_every` units.
constexpr std::size_t bytes_per_check = std::size_t{1} << 20;

inline void count_bytes(std::size_t n) {
  constexpr std::size_t bytes_per_unit = bytes_per_check / static_cast<std::size_t>(check_every);
  count_work(static_cast<R_xlen_t>(n / bytes_per_unit));
}

// Runs `body(at, n)` over the bytes [0, size) in slices of at most
// `bytes_per_check`, counting each slice, until `body` returns 0. `body`
// returns how many of its `n` bytes it took (a translation may stop short
// of a character's end). Returns whether every byte was taken. The caller
// holds the R string the bytes belong to.
template <typename Body>
bool in_byte_slices(std::size_t size, Body&& body) {
  for (std::size_t at = 0; at < size;) {
    std::size_t n = size - at < bytes_per_check ? size - at : bytes_per_check;
    std::size_t took = body(at, n);
    if (took == 0) {
      return false;
    }
    count_bytes(took);
    at += took;
  }
  return true;
}

}  // namespace tarnbeck

#endif
