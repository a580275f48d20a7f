// Collapsing: joining the strings of a character vector, or of every vector
// of a list, with a separator between neighbours.

#include <cstdint>
#include <cstring>
#include <string>

#include "lists.h"
#include "operations.h"
#include "r_call.h"
#include "strings.h"

using namespace tarnbeck;

namespace {

// Joins the strings of `x` into `out` with `collapse` between neighbours in
// two passes: one that adds up the sizes, and one that appends the bytes to
// `out`, reserved at its final size. An empty `x` gives "". Every joined text
// becomes an R string, so one longer than R allows is refused before it is
// built. Runs inside a region.
void join_into(SEXP x, const std::string& collapse, std::string& out) {
  out.clear();
  R_xlen_t n = XLENGTH(x);
  if (n == 0) {
    return;
  }
  std::size_t gaps = static_cast<std::size_t>(n - 1);
  if (!collapse.empty() && gaps > SIZE_MAX / 2 / collapse.size()) {
    check_string_size(SIZE_MAX);
  }
  const SEXP* array = string_array(x);
  std::size_t size = collapse.size() * gaps;
  in_slices(n, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t i = lo; i < hi; ++i) {
      size += static_cast<std::size_t>(LENGTH(string_at(x, array, i, n)));
    }
    return true;
  });
  check_string_size(size);

  // Reserving touches no memory, so an interrupt is acted on as soon during
  // the copy as during the count.
  out.reserve(size);
  text first = string_text(string_at(x, array, 0, n));
  out.append(first.data, first.size);
  in_slices(n - 1, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t i = lo + 1; i <= hi; ++i) {
      text t = string_text(string_at(x, array, i, n));
      out.append(collapse);
      out.append(t.data, t.size);
    }
    return true;
  });
}

}  // namespace

std::string PasteCollapse(Rcpp::CharacterVector x, std::string collapse) {
  std::string out;
  SEXP x_ = x;
  r_safe([&] { join_into(x_, collapse, out); });
  return out;
}

Rcpp::CharacterVector PasteCollapseListElems(Rcpp::List x, std::string collapse) {
  R_xlen_t n = x.size();
  Rcpp::CharacterVector out(new_vector(STRSXP, n));
  SEXP out_ = out;
  std::string joined;
  for_each_character(x, [&](R_xlen_t i, SEXP elt) {
    join_into(elt, collapse, joined);
    SET_STRING_ELT(out_, i, new_string(joined.data(), joined.size()));
  });
  return out;
}
