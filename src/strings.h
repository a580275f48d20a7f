// Reading R strings and character vectors, and building new ones; asking
// for R objects ahead of their use. Names say which R object they take or
// make, as
// rlang's do: `r_str_*` a CHARSXP (one R string), `r_chr_*` a STRSXP (a
// character vector); a plain "string" is a std::string.
#ifndef TARNBECK_STRINGS_H
#define TARNBECK_STRINGS_H

#include <Rinternals.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

#include "interrupts.h"

namespace tarnbeck {

// Bytes held elsewhere: of an R string, a std::string or a join's text.
struct byte_span {
  const char* data;
  std::size_t size;
};

// The text of the R string `str`: its bytes as stored, NA_STRING reading as
// "NA" (which is what R stores for it).
inline byte_span r_str_bytes(SEXP str) {
  return byte_span{R_CHAR(str), static_cast<std::size_t>(LENGTH(str))};
}

// Bytes with the encoding that R marks them with as an R string: CE_NATIVE,
// CE_UTF8, CE_LATIN1 or CE_BYTES.
struct marked_string {
  std::string bytes;
  cetype_t encoding;
};

// Copies `from`, the bytes of an R string the caller holds, into `to`: a
// long string in slices, each counted as work, so that copying a separator
// or a target of a gigabyte can be interrupted. Room for all of it is taken
// once, first.
inline void copy_bytes(std::string& to, byte_span from) {
  to.clear();
  to.reserve(from.size);
  in_byte_slices("copying a string argument", from.size, [&](std::size_t at, std::size_t n) {
    to.append(from.data + at, n);
    return n;
  });
}

// Whether the `n` bytes at `a` and `b` (of strings the caller holds) are the
// same, compared in slices so that an interrupt is acted on within a long
// string. A run longer than `bytes_per_check` is compared in slices, each
// slice that matches counted as work; a shorter one is one comparison,
// which the caller counts if it wants to.
inline bool same_bytes(const char* a, const char* b, std::size_t n) {
  if (n <= bytes_per_check) {
    return std::memcmp(a, b, n) == 0;
  }
  return in_byte_slices("comparing a long piece", n,
                        [&](std::size_t at, std::size_t k) -> std::size_t {
                          return std::memcmp(a + at, b + at, k) == 0 ? k : 0;
                        });
}

// R refuses strings longer than INT_MAX bytes with an R error; check first
// so that the refusal is the call's own.
inline void r_str_check_size(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("R character strings are limited to 2^31-1 bytes");
  }
}

// A new R string, in the native encoding unless said otherwise. The caller
// checks the size first.
inline SEXP r_str_new(const char* data, std::size_t size, cetype_t encoding = CE_NATIVE) {
  return Rf_mkCharLenCE(data, static_cast<int>(size), encoding);
}

// ---- Asking for R objects ahead of their use. Long walks are bound by
// memory latency, every string and every list element being an R object of
// its own.

// Loops ask for the object this many places on as they go.
constexpr R_xlen_t prefetch_ahead = 16;

// Along one long character vector, whose loops do less per string, the
// strings are asked for further ahead; in shorter ones they are mostly in
// the caches already, and asking costs more than it saves.
constexpr R_xlen_t prefetch_along = 32;
constexpr R_xlen_t long_vector = R_xlen_t{1} << 16;

// Asks for the R object that `array[i]` refers to.
inline void prefetch_object(const SEXP* array, R_xlen_t i) { __builtin_prefetch(array[i]); }

// The same for a vector, with the cache line after its header, where its
// first elements are.
inline void prefetch_vector(const SEXP* array, R_xlen_t i) {
  __builtin_prefetch(array[i]);
  __builtin_prefetch(reinterpret_cast<const char*>(array[i]) + 64);
}

// ---- Reading vectors' elements.

// The elements of a character vector or a list as an array, or nullptr for
// an ALTREP vector that has none at hand (asking for its data pointer would
// make R expand it): how the library asks for the elements of a character
// vector or a list as an array (nth.cpp asks for numbers' data itself).
// An ALTREP class's method may run R code.
inline const SEXP* r_elements(SEXP x) { return static_cast<const SEXP*>(DATAPTR_OR_NULL(x)); }

// Element `i` of the character vector `x` (of length `n`, elements `array`
// from r_elements()), an R string; asks for the one `prefetch_ahead` on.
inline SEXP r_chr_at(SEXP x, const SEXP* array, R_xlen_t i, R_xlen_t n) {
  if (array == nullptr) {
    return STRING_ELT(x, i);
  }
  if (i + prefetch_ahead < n) {
    prefetch_object(array, i + prefetch_ahead);
  }
  return array[i];
}

}  // namespace tarnbeck

#endif
