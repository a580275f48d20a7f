// Reading R strings and building new ones, shared by the string operations.
// Names say which R object they take, as rlang's do: `r_str_*` a CHARSXP
// (one R string), `r_chr_*` a STRSXP (a character vector); a plain "string"
// is a std::string.
#ifndef TARNBECK_STRINGS_H
#define TARNBECK_STRINGS_H

#include <Rcpp.h>

#include <climits>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "interrupts.h"
#include "region.h"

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

// Counts `n` bytes copied or compared within strings as work: a slice of
// `bytes_per_check` bytes counts as `check_every` units, so that a run of
// long pieces is checked as often as one long string. Inside a region.
inline void count_bytes(std::size_t n) {
  assert_in_region();
  constexpr std::size_t bytes_per_unit = bytes_per_check / static_cast<std::size_t>(check_every);
  count_work(static_cast<R_xlen_t>(n / bytes_per_unit));
}

// Copies `from` into `to` (which lives outside any region), a long string
// in slices with an interrupt check after each, so that copying a separator
// or a target of a gigabyte can be interrupted like copying the pieces.
inline void copy_bytes(std::string& to, byte_span from) {
  if (from.size <= bytes_per_check) {
    to.assign(from.data, from.size);
    return;
  }
  to.clear();
  to.reserve(from.size);
  r_safe([&] {
    for (std::size_t at = 0; at < from.size; at += bytes_per_check) {
      std::size_t n = from.size - at < bytes_per_check ? from.size - at : bytes_per_check;
      to.append(from.data + at, n);
      count_bytes(n);
    }
  });
}

// Bytes with the encoding that R marks them with as an R string: CE_NATIVE,
// CE_UTF8, CE_LATIN1 or CE_BYTES.
struct marked_string {
  std::string bytes;
  cetype_t encoding;
};

// R refuses strings longer than INT_MAX bytes with an R error; check first
// so that the refusal is a C++ exception.
inline void r_str_check_size(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("R character strings are limited to 2^31-1 bytes");
  }
}

// A new R string, in the native encoding unless said otherwise. The caller
// checks the size first and calls this inside a region.
inline SEXP r_str_new(const char* data, std::size_t size, cetype_t encoding = CE_NATIVE) {
  assert_in_region();
  return Rf_mkCharLenCE(data, static_cast<int>(size), encoding);
}

// A new character vector of length 1 holding NA_STRING, the answer of the
// operations to input they cannot serve. Allocates: call it inside a region.
inline SEXP na_answer() {
  assert_in_region();
  return Rf_ScalarString(NA_STRING);
}

// Long walks are bound by memory latency, every string and every list
// element being an R object of its own: loops ask for the one this many
// places on as they go.
constexpr R_xlen_t prefetch_ahead = 16;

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

// The elements of a character vector as an array, or nullptr for an ALTREP
// vector that has none at hand (asking for its data pointer would make R
// expand it); those are read with STRING_ELT(). One call to R, which may
// run an ALTREP class's method: call it inside a region.
inline const SEXP* r_chr_array(SEXP x) {
  assert_in_region();
  return static_cast<const SEXP*>(DATAPTR_OR_NULL(x));
}

// Element `i` of the character vector `x` (of length `n`, elements `array`
// from r_chr_array()), an R string.
inline SEXP r_chr_at(SEXP x, const SEXP* array, R_xlen_t i, R_xlen_t n) {
  if (array == nullptr) {
    assert_in_region();
    return STRING_ELT(x, i);
  }
  if (i + prefetch_ahead < n) {
    prefetch_object(array, i + prefetch_ahead);
  }
  return array[i];
}

}  // namespace tarnbeck

#endif
