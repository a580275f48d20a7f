// Interleaving two character vectors (or two lists of them) element by
// element, and interleave correction: the order whose pieces spell a target.

#include <cstring>
#include <string>

#include "interrupts.h"
#include "lists.h"
#include "operations.h"
#include "run.h"
#include "strings.h"

using namespace tarnbeck;

namespace {

// The alternation of `x` and `y`, the longer (or `x`) leading; the NA answer
// when their lengths differ by two or more, put at `to`.
SEXP interleave(SEXP x, SEXP y, const destination& to) {
  R_xlen_t nx = XLENGTH(x), ny = XLENGTH(y);
  if (nx - ny > 1 || ny - nx > 1) {
    return to.put(na_answer());
  }
  SEXP lead = nx < ny ? y : x;
  SEXP trail = nx < ny ? x : y;
  R_xlen_t n_lead = nx < ny ? ny : nx;
  R_xlen_t n_trail = nx < ny ? nx : ny;
  const SEXP* lead_array = r_elements(lead);
  const SEXP* trail_array = r_elements(trail);

  SEXP out = to.put(Rf_allocVector(STRSXP, nx + ny));
  // Only the references move, but storing one reads the string's header:
  // along long vectors the strings are asked for ahead.
  R_xlen_t ahead_until = n_trail >= long_vector ? n_trail - prefetch_along : 0;
  in_slices("interleaving", n_trail, [&](R_xlen_t lo, R_xlen_t hi) {
    if (lead_array != nullptr && trail_array != nullptr) {
      for (R_xlen_t j = lo; j < hi; ++j) {
        if (j < ahead_until) {
          prefetch_object(lead_array, j + prefetch_along);
          prefetch_object(trail_array, j + prefetch_along);
        }
        SET_STRING_ELT(out, 2 * j, lead_array[j]);
        SET_STRING_ELT(out, 2 * j + 1, trail_array[j]);
      }
    } else {
      for (R_xlen_t j = lo; j < hi; ++j) {
        SET_STRING_ELT(out, 2 * j, STRING_ELT(lead, j));
        SET_STRING_ELT(out, 2 * j + 1, STRING_ELT(trail, j));
      }
    }
    return true;
  });
  if (n_lead > n_trail) {
    SET_STRING_ELT(out, nx + ny - 1, STRING_ELT(lead, n_trail));
  }
  return out;
}

// Pieces longer than this count as work by their bytes too, so that many
// long pieces are checked as often as one long string.
constexpr std::size_t counted_piece = 4096;

// Whether `lead` and `trail` in alternation, `lead` first, joined with
// nothing between them, are byte for byte `target` (which the caller
// holds). Compares piece by piece instead of building the joined text; a
// piece compared in slices is held meanwhile.
bool spells(byte_span target, SEXP lead, SEXP trail, const holds& h) {
  R_xlen_t n_lead = XLENGTH(lead), n_trail = XLENGTH(trail);
  const SEXP* lead_array = r_elements(lead);
  const SEXP* trail_array = r_elements(trail);
  std::size_t pos = 0;
  // Called twice a position: inlined by force, as GCC otherwise leaves it a
  // call per piece (some 15 % slower, measured on correct_interleave()).
  auto next = [&](SEXP piece) __attribute__((always_inline)) {
    byte_span p = r_str_bytes(piece);
    if (p.size > target.size - pos) {
      return false;
    }
    if (p.size > bytes_per_check) {
      h.set(holds::piece, piece);
    }
    if (!same_bytes(target.data + pos, p.data, p.size)) {
      return false;
    }
    // same_bytes() counts the bytes it compares in slices; a piece within a
    // slice but over `counted_piece` bytes counts here.
    if (p.size > counted_piece && p.size <= bytes_per_check) {
      count_bytes("comparing: a piece's bytes", p.size);
    }
    pos += p.size;
    return true;
  };
  bool all = in_slices("comparing: pieces", n_lead, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t j = lo; j < hi; ++j) {
      if (!next(r_chr_at(lead, lead_array, j, n_lead))) {
        return false;
      }
      if (j < n_trail && !next(r_chr_at(trail, trail_array, j, n_trail))) {
        return false;
      }
    }
    return true;
  });
  return all && pos == target.size;
}

// `y` when `x` is empty, `x` when `y` is, else the interleaving order that
// spells `target` (x-led before y-led) or the NA answer, put at `to`.
SEXP correct_interleave(byte_span target, SEXP x, SEXP y, const destination& to) {
  R_xlen_t nx = XLENGTH(x), ny = XLENGTH(y);
  if (nx == 0) {
    return to.put(y);
  }
  if (ny == 0) {
    return to.put(x);
  }
  if (nx - ny > 1 || ny - nx > 1) {
    return to.put(na_answer());
  }
  // With unequal lengths both orders give the same sequence, longer first.
  SEXP lead = nx < ny ? y : x;
  SEXP trail = nx < ny ? x : y;
  if (spells(target, lead, trail, to.h)) {
    return interleave(x, y, to);
  }
  if (nx == ny && spells(target, y, x, to.h)) {
    return interleave(y, x, to);
  }
  return to.put(na_answer());
}

}  // namespace

SEXP InterleaveStrings(SEXP x, SEXP y, const holds& h) { return interleave(x, y, destination{h}); }

SEXP InterleaveStringList(SEXP x, SEXP y, const holds& h) {
  R_xlen_t n = XLENGTH(x);
  if (XLENGTH(y) != n) {
    return na_answers(n, h);
  }
  SEXP out = h.set(holds::result, Rf_allocVector(VECSXP, n));
  walk_characters<2>({x, y}, h, [&](R_xlen_t i, const SEXP* ab, bool) {
    interleave(ab[0], ab[1], destination{h, out, i});
  });
  return out;
}

SEXP CorrectInterleave0(const std::string& target, SEXP x, SEXP y, const holds& h) {
  return correct_interleave(byte_span{target.data(), target.size()}, x, y, destination{h});
}

SEXP CorrectInterleave(SEXP targets, SEXP x, SEXP y, const holds& h) {
  R_xlen_t n = XLENGTH(targets);
  if (XLENGTH(x) != n || XLENGTH(y) != n) {
    return na_answers(n, h);
  }
  SEXP out = h.set(holds::result, Rf_allocVector(VECSXP, n));
  // Read through r_chr_at(), which asks for the target some places on, as
  // the walk does for the pieces' vectors.
  const SEXP* target_array = r_elements(targets);
  walk_characters<2>({x, y}, h, [&](R_xlen_t i, const SEXP* ab, bool) {
    SEXP target = h.set(holds::target, r_chr_at(targets, target_array, i, n));
    correct_interleave(r_str_bytes(target), ab[0], ab[1], destination{h, out, i});
  });
  return out;
}
