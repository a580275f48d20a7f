// Collapsing: joining the strings of a character vector, or of every vector
// of a list, with a separator between neighbours.
//
// How the joined text is marked. When every piece (and the separator, if
// there are two pieces or more) is unmarked, ASCII or marked with the
// session's own encoding, the bytes are joined as they are and the result is
// marked native: the common case costs one look at each string's mark.
// Otherwise joining the bytes would give text valid in no encoding, so the
// pieces' UTF-8 translations are joined and the result is marked UTF-8, as
// paste() does. Strings marked "bytes" are never translated: one among the
// pieces makes the result the bytes unchanged, marked "bytes".

#include <cstdint>
#include <cstring>
#include <string>

#include "lists.h"
#include "operations.h"
#include "interrupts.h"
#include "region.h"
#include "strings.h"

using namespace tarnbeck;

namespace {

// What a mark asks of the join; a later one outranks an earlier one.
enum marking { as_native, as_utf8, as_bytes };

// Whether strings marked UTF-8 or latin1 are in the session's own encoding:
// asked of R once per call, through the first string with that mark.
class session {
 public:
  // `ce` is the mark of `s`, as Rf_getCharCE() gives it.
  marking of(SEXP s, cetype_t ce) {
    if (ce == CE_NATIVE) {
      return as_native;
    }
    if (ce == CE_BYTES) {
      return as_bytes;
    }
    int& known = ce == CE_UTF8 ? utf8_ : latin1_;
    if (known < 0) {
      // R translates nothing that already is in the native encoding.
      const void* vmax = vmaxget();
      known = Rf_translateChar(s) == R_CHAR(s);
      vmaxset(vmax);
    }
    return known ? as_native : as_utf8;
  }

 private:
  int utf8_ = -1, latin1_ = -1;
};

// The separator as given, how its mark counts, and its UTF-8 translation
// once one is needed.
struct separator {
  const marked_string& given;
  marking mark;
  std::string utf8;
  bool translated;
};

// A string with the separator's bytes and mark. Allocates.
SEXP separator_string(const separator& sep) {
  return new_string(sep.given.bytes.data(), sep.given.bytes.size(), sep.given.encoding);
}

separator make_separator(const marked_string& collapse, session& ses) {
  separator sep{collapse, as_native, std::string(), false};
  if (collapse.encoding != CE_NATIVE) {
    r_safe([&] { sep.mark = ses.of(separator_string(sep), collapse.encoding); });
  }
  return sep;
}

// Appends the UTF-8 translation of `s` to `out`.
void append_utf8(std::string& out, SEXP s) {
  const void* vmax = vmaxget();
  out.append(Rf_translateCharUTF8(s));
  vmaxset(vmax);
}

// Copies `size` bytes to `to` and returns the end of the copy.
inline char* copy_bytes(char* to, const char* from, std::size_t size) {
  std::memcpy(to, from, size);
  return to + size;
}

// Joins the strings of `x` into `out` with the separator between neighbours
// and returns the mark the result takes. Two passes: one that adds up the
// sizes and reads the marks, and one that copies the bytes into `out`. An
// empty `x` gives "". Every joined text becomes an R string, so one longer
// than R allows is refused before it is built. Runs inside a region.
cetype_t join_into(SEXP x, separator& sep, session& ses, std::string& out) {
  R_xlen_t n = XLENGTH(x);
  if (n == 0) {
    out.clear();
    return CE_NATIVE;
  }
  const std::string& collapse = sep.given.bytes;
  std::size_t gaps = static_cast<std::size_t>(n - 1);
  if (!collapse.empty() && gaps > SIZE_MAX / 2 / collapse.size()) {
    check_string_size(SIZE_MAX);
  }
  const SEXP* array = string_array(x);
  std::size_t size = collapse.size() * gaps;
  marking mark = n > 1 ? sep.mark : as_native;
  in_slices(n, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t i = lo; i < hi; ++i) {
      SEXP s = string_at(x, array, i, n);
      size += static_cast<std::size_t>(LENGTH(s));
      cetype_t ce = Rf_getCharCE(s);
      if (ce != CE_NATIVE) {
        marking m = ses.of(s, ce);
        mark = m > mark ? m : mark;
      }
    }
    return true;
  });

  if (mark == as_utf8) {
    out.clear();
    if (!sep.translated) {
      append_utf8(sep.utf8, separator_string(sep));
      sep.translated = true;
    }
    append_utf8(out, string_at(x, array, 0, n));
    in_slices(n - 1, [&](R_xlen_t lo, R_xlen_t hi) {
      for (R_xlen_t i = lo + 1; i <= hi; ++i) {
        out.append(sep.utf8);
        append_utf8(out, string_at(x, array, i, n));
      }
      return true;
    });
    check_string_size(out.size());
    return CE_UTF8;
  }

  check_string_size(size);
  // Sized once and filled through a pointer: appending piece by piece costs
  // a capacity check and a call per piece. Resized from what it held, so
  // that only bytes beyond the last join's are cleared first.
  out.resize(size);
  char* to = &out[0];
  text first = string_text(string_at(x, array, 0, n));
  to = copy_bytes(to, first.data, first.size);
  in_slices(n - 1, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t i = lo + 1; i <= hi; ++i) {
      text t = string_text(string_at(x, array, i, n));
      to = copy_bytes(to, collapse.data(), collapse.size());
      to = copy_bytes(to, t.data, t.size);
    }
    return true;
  });
  return mark == as_bytes ? CE_BYTES : CE_NATIVE;
}

}  // namespace

marked_string PasteCollapse(Rcpp::CharacterVector x, marked_string collapse) {
  session ses;
  separator sep = make_separator(collapse, ses);
  marked_string out{std::string(), CE_NATIVE};
  SEXP x_sexp = x;
  r_safe([&] { out.encoding = join_into(x_sexp, sep, ses, out.bytes); });
  return out;
}

Rcpp::CharacterVector PasteCollapseListElems(Rcpp::List x, marked_string collapse) {
  R_xlen_t n = x.size();
  Rcpp::CharacterVector out(new_vector(STRSXP, n));
  SEXP out_sexp = out;
  session ses;
  separator sep = make_separator(collapse, ses);
  std::string joined;
  for_each_character(x, [&](R_xlen_t i, SEXP elt) {
    cetype_t mark = join_into(elt, sep, ses, joined);
    SET_STRING_ELT(out_sexp, i, new_string(joined.data(), joined.size(), mark));
  });
  return out;
}
