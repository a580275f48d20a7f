// Asking for R objects ahead of their use. Long walks are bound by memory
// latency, every string and every list element being an R object of its own.
#ifndef TARNBECK_PREFETCH_H
#define TARNBECK_PREFETCH_H

#include <Rinternals.h>

namespace tarnbeck {

// Loops ask for the object this many places on as they go.
constexpr R_xlen_t prefetch_ahead = 16;

// Along one long character vector, whose loops do less per string, the
// strings are asked for further ahead; in shorter ones they are mostly in
// the caches already, and asking costs more than it saves.
constexpr R_xlen_t prefetch_along = 32;
constexpr R_xlen_t long_vector = R_xlen_t{1} << 16;

// Asks for the R object that `array[i]` refers to. The read of `array[i]`
// is volatile because GCC otherwise drops prefetches it inlines from helpers
// such as this one.
inline void prefetch_object(const SEXP* array, R_xlen_t i) {
  SEXP x = *static_cast<const volatile SEXP*>(array + i);
  __builtin_prefetch(x);
}

// The same for a vector, with the cache line after its header, where its
// first elements are.
inline void prefetch_vector(const SEXP* array, R_xlen_t i) {
  SEXP x = *static_cast<const volatile SEXP*>(array + i);
  __builtin_prefetch(x);
  __builtin_prefetch(reinterpret_cast<const char*>(x) + 64);
}

}  // namespace tarnbeck

#endif
