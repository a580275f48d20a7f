// Letting R act on a user interrupt during long work.
#ifndef TARNBECK_INTERRUPTS_H
#define TARNBECK_INTERRUPTS_H

#include <Rcpp.h>

#include <cstddef>
#include <cstring>

#include "region.h"

namespace tarnbeck {

// Long loops let R act on an interrupt every `check_every` units of work
// (elements, or bytes of one long string), counted across loops so that a
// list of short vectors is checked as often as one long vector.
constexpr R_xlen_t check_every = 1 << 14;
extern R_xlen_t unchecked_work;

// Counts `n` units of work and checks for an interrupt once enough have
// been done since the last check. The interrupt is an R jump: call this
// inside a region.
inline void count_work(R_xlen_t n) {
  assert_in_region();
  unchecked_work += n;
  if (unchecked_work >= check_every) {
    unchecked_work = 0;
    R_CheckUserInterrupt();
  }
}

// Runs `body(lo, hi)` over [0, n) in slices of at most `check_every` units,
// counting each slice's work, until `body` returns false. Returns whether
// every slice was run. Inside a region.
template <typename Body>
bool in_slices(R_xlen_t n, Body&& body) {
  assert_in_region();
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

// Work within one long string is counted by the byte: a slice of this many
// bytes, copied or compared, counts as `check_every` units.
constexpr std::size_t bytes_per_check = std::size_t{1} << 20;

// Whether the `n` bytes at `a` and `b` are the same, compared in slices so
// that an interrupt is acted on within a long string. Inside a region.
inline bool same_bytes(const char* a, const char* b, std::size_t n) {
  assert_in_region();
  while (n > bytes_per_check) {
    if (std::memcmp(a, b, bytes_per_check) != 0) {
      return false;
    }
    a += bytes_per_check;
    b += bytes_per_check;
    n -= bytes_per_check;
    count_work(check_every);
  }
  return std::memcmp(a, b, n) == 0;
}

}  // namespace tarnbeck

#endif
