// Collapsing: joining the strings of a character vector, or of every vector
// of a list, with a separator between neighbours.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lists.h"
#include "operations.h"
#include "r_call.h"
#include "strings.h"

using namespace tarnbeck;

namespace {

// Joins the strings of `x` into `out` with `collapse` between neighbours in
// two passes: one that reads every string once into `pieces` and sizes
// `out`, and one that copies the bytes. An empty `x` gives "". Every joined
// text becomes an R string, so one longer than R allows is refused before it
// is built. Runs inside a region.
void join_into(SEXP x, const std::string& collapse, std::string& out, std::vector<text>& pieces) {
  R_xlen_t n = XLENGTH(x);
  if (n == 0) {
    out.clear();
    return;
  }
  std::size_t gaps = static_cast<std::size_t>(n - 1);
  if (!collapse.empty() && gaps > SIZE_MAX / 2 / collapse.size()) {
    check_string_size(SIZE_MAX);
  }
  pieces.resize(static_cast<std::size_t>(n));
  const SEXP* array = string_array(x);
  std::size_t size = collapse.size() * gaps;
  in_slices(n, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t i = lo; i < hi; ++i) {
      pieces[i] = string_text(string_at(x, array, i, n));
      size += pieces[i].size;
    }
    return true;
  });
  check_string_size(size);

  out.resize(size);
  char* dest = &out[0];
  std::memcpy(dest, pieces[0].data, pieces[0].size);
  dest += pieces[0].size;
  in_slices(n - 1, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t i = lo + 1; i <= hi; ++i) {
      std::memcpy(dest, collapse.data(), collapse.size());
      dest += collapse.size();
      std::memcpy(dest, pieces[i].data, pieces[i].size);
      dest += pieces[i].size;
    }
    return true;
  });
}

}  // namespace

std::string PasteCollapse(Rcpp::CharacterVector x, std::string collapse) {
  std::string out;
  std::vector<text> pieces;
  SEXP x_ = x;
  r_safe([&] { join_into(x_, collapse, out, pieces); });
  return out;
}

Rcpp::CharacterVector PasteCollapseListElems(Rcpp::List x, std::string collapse) {
  R_xlen_t n = x.size();
  Rcpp::CharacterVector out(new_vector(STRSXP, n));
  SEXP out_ = out;
  std::string joined;
  std::vector<text> pieces;
  for_each_character(x, [&](R_xlen_t i, SEXP elt) {
    join_into(elt, collapse, joined, pieces);
    SET_STRING_ELT(out_, i, new_string(joined.data(), joined.size()));
  });
  return out;
}
