// Interleaving two character vectors (or two lists of them) element by
// element, and interleave correction: the order whose pieces spell a target.

#include <cstring>
#include <string>

#include "interrupts.h"
#include "lists.h"
#include "operations.h"
#include "region.h"
#include "strings.h"

using namespace tarnbeck;

namespace {

// The alternation of `x` and `y`, the longer (or `x`) leading; the NA answer
// when their lengths differ by two or more. Runs inside a region.
SEXP interleave(SEXP x, SEXP y) {
  assert_in_region();
  R_xlen_t nx = XLENGTH(x), ny = XLENGTH(y);
  if (nx - ny > 1 || ny - nx > 1) {
    return na_answer();
  }
  SEXP lead = nx < ny ? y : x;
  SEXP trail = nx < ny ? x : y;
  R_xlen_t n_lead = nx < ny ? ny : nx;
  R_xlen_t n_trail = nx < ny ? nx : ny;
  const SEXP* lead_array = r_chr_array(lead);
  const SEXP* trail_array = r_chr_array(trail);

  SEXP out = PROTECT(Rf_allocVector(STRSXP, nx + ny));
  // Only the references move, so nothing is worth prefetching.
  in_slices(n_trail, [&](R_xlen_t lo, R_xlen_t hi) {
    if (lead_array != nullptr && trail_array != nullptr) {
      for (R_xlen_t j = lo; j < hi; ++j) {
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
  UNPROTECT(1);
  return out;
}

// Whether `lead` and `trail` in alternation, `lead` first, joined with
// nothing between them, are byte for byte `target`. Compares piece by piece
// instead of building the joined text. Runs inside a region.
bool spells(byte_span target, SEXP lead, SEXP trail) {
  assert_in_region();
  R_xlen_t n_lead = XLENGTH(lead), n_trail = XLENGTH(trail);
  const SEXP* lead_array = r_chr_array(lead);
  const SEXP* trail_array = r_chr_array(trail);
  std::size_t pos = 0;
  auto next = [&](SEXP piece) {
    byte_span p = r_str_bytes(piece);
    if (p.size > target.size - pos || !same_bytes(target.data + pos, p.data, p.size)) {
      return false;
    }
    // same_bytes() counts whole slices; what is left of a long piece counts
    // too, so that many long pieces are checked as often as one.
    if (p.size > 4096) {
      count_bytes(p.size % bytes_per_check);
    }
    pos += p.size;
    return true;
  };
  bool all = in_slices(n_lead, [&](R_xlen_t lo, R_xlen_t hi) {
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
// spells `target` (x-led before y-led) or the NA answer. Runs inside a
// region.
SEXP correct_order(byte_span target, SEXP x, SEXP y) {
  assert_in_region();
  R_xlen_t nx = XLENGTH(x), ny = XLENGTH(y);
  if (nx == 0) {
    return y;
  }
  if (ny == 0) {
    return x;
  }
  if (nx - ny > 1 || ny - nx > 1) {
    return na_answer();
  }
  // With unequal lengths both orders give the same sequence, longer first.
  SEXP lead = nx < ny ? y : x;
  SEXP trail = nx < ny ? x : y;
  if (spells(target, lead, trail)) {
    return interleave(x, y);
  }
  if (nx == ny && spells(target, y, x)) {
    return interleave(y, x);
  }
  return na_answer();
}

}  // namespace

Rcpp::CharacterVector InterleaveStrings(Rcpp::CharacterVector x, Rcpp::CharacterVector y) {
  SEXP x_sexp = x, y_sexp = y;
  return Rcpp::CharacterVector(r_safe([&] { return interleave(x_sexp, y_sexp); }));
}

Rcpp::List InterleaveStringList(Rcpp::List x, Rcpp::List y) {
  R_xlen_t n = x.size();
  if (y.size() != n) {
    return na_answers(n);
  }
  Rcpp::List out(new_vector(VECSXP, n));
  SEXP out_sexp = out;
  for_each_character_pair(
      x, y, [&](R_xlen_t i, SEXP a, SEXP b) { SET_VECTOR_ELT(out_sexp, i, interleave(a, b)); });
  return out;
}

Rcpp::CharacterVector CorrectInterleave0(std::string target, Rcpp::CharacterVector x,
                                         Rcpp::CharacterVector y) {
  SEXP x_sexp = x, y_sexp = y;
  byte_span t{target.data(), target.size()};
  return Rcpp::CharacterVector(r_safe([&] { return correct_order(t, x_sexp, y_sexp); }));
}

Rcpp::List CorrectInterleave(Rcpp::CharacterVector targets, Rcpp::List x, Rcpp::List y) {
  R_xlen_t n = targets.size();
  if (x.size() != n || y.size() != n) {
    return na_answers(n);
  }
  Rcpp::List out(new_vector(VECSXP, n));
  SEXP targets_sexp = targets, out_sexp = out;
  // Read through r_chr_at(), which asks for the target some places on, as
  // the walk does for the pieces' vectors.
  const SEXP* target_array = nullptr;
  r_safe([&] { target_array = r_chr_array(targets_sexp); });
  for_each_character_pair(x, y, [&](R_xlen_t i, SEXP a, SEXP b) {
    byte_span t = r_str_bytes(r_chr_at(targets_sexp, target_array, i, n));
    SET_VECTOR_ELT(out_sexp, i, correct_order(t, a, b));
  });
  return out;
}
