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
#include <cstdlib>
#include <cstring>
#include <string>

#include "interrupts.h"
#include "lists.h"
#include "operations.h"
#include "region.h"
#include "strings.h"

using namespace tarnbeck;

namespace {

// What a mark asks of the join; a later one outranks an earlier one.
enum marking { as_native, as_utf8, as_bytes };

cetype_t mark_of(marking m) {
  return m == as_utf8 ? CE_UTF8 : m == as_bytes ? CE_BYTES : CE_NATIVE;
}

// Whether strings marked UTF-8 or latin1 are in the session's own encoding:
// asked of R once per call, through a short string with that mark (asking
// through the string at hand would translate all of it).
class mark_cache {
 public:
  // `ce` is the mark of a string, as Rf_getCharCE() gives it. Allocates.
  marking of(cetype_t ce) {
    if (ce == CE_NATIVE) {
      return as_native;
    }
    if (ce == CE_BYTES) {
      return as_bytes;
    }
    return is_native(ce) ? as_native : as_utf8;
  }

  // Whether the session's own encoding is UTF-8. Allocates.
  bool is_utf8() { return is_native(CE_UTF8); }

 private:
  bool is_native(cetype_t ce) {
    int& known = ce == CE_UTF8 ? utf8_ : latin1_;
    if (known < 0) {
      // "\u00e9" in UTF-8 or latin1. R translates nothing that already is
      // in the native encoding.
      SEXP probe = PROTECT(Rf_mkCharCE(ce == CE_UTF8 ? "\xc3\xa9" : "\xe9", ce));
      const void* vmax = vmaxget();
      known = Rf_translateChar(probe) == R_CHAR(probe);
      vmaxset(vmax);
      UNPROTECT(1);
    }
    return known != 0;
  }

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

separator make_separator(const marked_string& collapse, mark_cache& marks) {
  separator sep{collapse, as_native, std::string(), false};
  if (collapse.encoding != CE_NATIVE) {
    r_safe([&] { sep.mark = marks.of(collapse.encoding); });
  }
  return sep;
}

// The text of a join as it is built, in one read of each piece: copied into
// a small fixed array first, which holds the whole of most list elements'
// joins, and from there into `spill`, a string of the caller's, which grows
// geometrically and keeps its room from one join to the next. Holds nothing
// that needs destroying, so it may live where R can jump over it; the
// caller keeps `spill` where R cannot. Grown only by what is written, so
// that no byte beyond the joined text is ever touched.
class join_text {
 public:
  explicit join_text(std::string& spill) : spill_(spill) {}

  void clear() {
    to_ = chunk_;
    spill_.clear();
  }

  // Appends `a` and then `b`: a separator and a piece.
  void append(const char* a, std::size_t na, const char* b, std::size_t nb) {
    if (na + nb <= static_cast<std::size_t>(chunk_ + chunk_size - to_)) {
      std::memcpy(to_, a, na);
      std::memcpy(to_ + na, b, nb);
      to_ += na + nb;
      return;
    }
    append_long(a, na);
    append_long(b, nb);
  }

  void append(const char* b, std::size_t nb) {
    if (nb <= static_cast<std::size_t>(chunk_ + chunk_size - to_)) {
      std::memcpy(to_, b, nb);
      to_ += nb;
      return;
    }
    append_long(b, nb);
  }

  // Room for about `size` bytes in all, asked for before growing piece by
  // piece would copy the text again and again. Room asked for is not
  // touched until it is written.
  void expect(std::size_t size) {
    std::size_t room = spill_.capacity();
    if (size > room && size > chunk_size) {
      // At least doubled, so that guesses that keep rising copy little.
      size = size / 2 > room ? size : 2 * room;
      spill_.reserve(size < max_size ? size : max_size);
    }
  }

  std::size_t size() const { return spill_.size() + used(); }

  // The joined text: in the array, or moved on to `spill`. Refused if
  // longer than R allows.
  string_bytes finish() {
    check_string_size(size());
    if (spill_.empty()) {
      return string_bytes{chunk_, used()};
    }
    flush();
    return string_bytes{spill_.data(), spill_.size()};
  }

 private:
  static constexpr std::size_t chunk_size = 4096;
  static constexpr std::size_t max_size = static_cast<std::size_t>(INT_MAX) + 1;

  std::size_t used() const { return static_cast<std::size_t>(to_ - chunk_); }

  void flush() {
    spill_.append(chunk_, used());
    to_ = chunk_;
  }

  // Refuses a text longer than R allows before it is copied. A long piece
  // is copied in slices with an interrupt check after each.
  void append_long(const char* p, std::size_t n) {
    check_string_size(size() + n);
    if (n <= static_cast<std::size_t>(chunk_ + chunk_size - to_)) {
      std::memcpy(to_, p, n);
      to_ += n;
      return;
    }
    flush();
    if (n < chunk_size) {
      std::memcpy(to_, p, n);
      to_ += n;
      return;
    }
    while (n > bytes_per_check) {
      spill_.append(p, bytes_per_check);
      p += bytes_per_check;
      n -= bytes_per_check;
      count_work(check_every);
    }
    spill_.append(p, n);
  }

  char chunk_[chunk_size];
  char* to_ = chunk_;
  std::string& spill_;
};

// Appends the UTF-8 translation of `s` (marked `ce`, not "bytes") to `out`.
// A long string whose encoding lets it be cut anywhere, or at a character's
// start, is translated a slice at a time, with an interrupt check after
// each: R's translation goes byte by byte through what it cannot translate,
// so the slices' translations join to that of the whole.
void append_utf8(join_text& out, SEXP s, cetype_t ce, mark_cache& marks) {
  std::size_t size = static_cast<std::size_t>(LENGTH(s));
  if (size > bytes_per_check && ce == CE_UTF8) {
    out.append(R_CHAR(s), size);
    return;
  }
  bool anywhere = ce == CE_LATIN1 || MB_CUR_MAX == 1;
  if (size > bytes_per_check && (anywhere || marks.is_utf8())) {
    const char* bytes = R_CHAR(s);
    for (std::size_t lo = 0; lo < size;) {
      std::size_t hi = size - lo > bytes_per_check ? lo + bytes_per_check : size;
      // A UTF-8 character is at most four bytes: its first byte is at most
      // three places back.
      for (int back = 0; !anywhere && hi < size && back < 3 && (bytes[hi] & 0xC0) == 0x80;
           ++back) {
        --hi;
      }
      const void* vmax = vmaxget();
      SEXP part = PROTECT(Rf_mkCharLenCE(bytes + lo, static_cast<int>(hi - lo), ce));
      const char* utf8 = Rf_translateCharUTF8(part);
      out.append(utf8, std::strlen(utf8));
      UNPROTECT(1);
      vmaxset(vmax);
      count_work(check_every);
      lo = hi;
    }
    return;
  }
  const void* vmax = vmaxget();
  const char* utf8 = Rf_translateCharUTF8(s);
  out.append(utf8, std::strlen(utf8));
  vmaxset(vmax);
}

// The pieces of `x` and the separator between neighbours, as they are.
void join_bytes(SEXP x, const SEXP* array, const separator& sep, join_text& out) {
  R_xlen_t n = XLENGTH(x);
  const std::string& collapse = sep.given.bytes;
  out.clear();
  string_bytes t = bytes_of(string_at(x, array, 0, n));
  out.append(t.data, t.size);
  in_slices(n - 1, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t i = lo + 1; i <= hi; ++i) {
      string_bytes t = bytes_of(string_at(x, array, i, n));
      out.append(collapse.data(), collapse.size(), t.data, t.size);
    }
    return true;
  });
}

// The pieces of `x` and the separator between neighbours, in UTF-8.
void join_utf8(SEXP x, const SEXP* array, separator& sep, mark_cache& marks, join_text& out) {
  R_xlen_t n = XLENGTH(x);
  if (n > 1 && !sep.translated) {
    join_text utf8(sep.utf8);
    append_utf8(utf8, separator_string(sep), sep.given.encoding, marks);
    string_bytes t = utf8.finish();
    if (t.data != sep.utf8.data()) {
      sep.utf8.assign(t.data, t.size);
    }
    sep.translated = true;
  }
  out.clear();
  SEXP s = string_at(x, array, 0, n);
  append_utf8(out, s, Rf_getCharCE(s), marks);
  in_slices(n - 1, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t i = lo + 1; i <= hi; ++i) {
      SEXP s = string_at(x, array, i, n);
      out.append(sep.utf8.data(), sep.utf8.size());
      append_utf8(out, s, Rf_getCharCE(s), marks);
    }
    return true;
  });
}

// Joins the strings of `x` into `out` with the separator between neighbours
// and returns the mark the result takes. Each string's length, mark and
// bytes are read once, the bytes copied as they come until a mark asks for
// UTF-8; then the pieces are read again and translated (or, should a
// "bytes" mark come after that, copied again). An empty `x` gives "". Every
// joined text becomes an R string, so one longer than R allows is refused
// before it is built. When `whole` is given and the result would be `x`'s
// one string itself, that string is put there and `out` is left empty. Runs
// inside a region.
cetype_t join_into(SEXP x, separator& sep, mark_cache& marks, join_text& out,
                   SEXP* whole = nullptr) {
  out.clear();
  R_xlen_t n = XLENGTH(x);
  if (n == 0) {
    return CE_NATIVE;
  }
  const SEXP* array = string_array(x);
  // With one piece the separator plays no part, not even through its mark.
  marking mark = n > 1 ? sep.mark : as_native;
  SEXP s = string_at(x, array, 0, n);
  cetype_t ce = Rf_getCharCE(s);
  if (ce != CE_NATIVE) {
    marking m = marks.of(ce);
    mark = m > mark ? m : mark;
  }
  if (n == 1 && whole != nullptr && s != NA_STRING && mark_of(mark) == ce) {
    *whole = s;
    return ce;
  }
  // Whether bytes were left out once they were bound to be translated.
  bool skipped = mark == as_utf8;
  if (!skipped) {
    string_bytes t = bytes_of(s);
    out.append(t.data, t.size);
  }

  const std::string& collapse = sep.given.bytes;
  const char* sep_data = collapse.data();
  std::size_t sep_size = collapse.size();
  auto piece = [&](R_xlen_t i) {
    SEXP s = string_at(x, array, i, n);
    string_bytes t = bytes_of(s);
    cetype_t ce = Rf_getCharCE(s);
    if (ce != CE_NATIVE) {
      marking m = marks.of(ce);
      mark = m > mark ? m : mark;
    }
    if (mark != as_utf8) {
      out.append(sep_data, sep_size, t.data, t.size);
    } else {
      skipped = true;
    }
  };
  // Room for the whole text, guessed from the pieces up to `i`: early, so
  // that the text is seldom copied as it grows, and again as it goes on.
  auto guess = [&](R_xlen_t i) {
    if (i < n - 1 && !skipped) {
      double share = static_cast<double>(n) / static_cast<double>(i + 1);
      out.expect(static_cast<std::size_t>(static_cast<double>(out.size()) * share * 1.125));
    }
  };
  R_xlen_t early = n - 1 < 256 ? n - 1 : 256;
  for (R_xlen_t i = 1; i <= early; ++i) {
    piece(i);
  }
  count_work(early);
  guess(early);
  in_slices(n - 1 - early, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t i = early + lo + 1; i <= early + hi; ++i) {
      piece(i);
    }
    guess(early + hi);
    return true;
  });
  if (mark == as_utf8) {
    join_utf8(x, array, sep, marks, out);
  } else if (skipped) {
    join_bytes(x, array, sep, out);
  }
  return mark_of(mark);
}

}  // namespace

marked_string PasteCollapse(Rcpp::CharacterVector x, marked_string collapse) {
  mark_cache marks;
  separator sep = make_separator(collapse, marks);
  marked_string out{std::string(), CE_NATIVE};
  join_text joined(out.bytes);
  SEXP x_sexp = x;
  r_safe([&] {
    out.encoding = join_into(x_sexp, sep, marks, joined);
    string_bytes t = joined.finish();
    if (t.data != out.bytes.data()) {
      out.bytes.assign(t.data, t.size);
    }
  });
  return out;
}

Rcpp::CharacterVector PasteCollapseListElems(Rcpp::List x, marked_string collapse) {
  R_xlen_t n = x.size();
  Rcpp::CharacterVector out(new_vector(STRSXP, n));
  SEXP out_sexp = out;
  mark_cache marks;
  separator sep = make_separator(collapse, marks);
  std::string spill;
  join_text joined(spill);
  for_each_character(x, [&](R_xlen_t i, SEXP elt) {
    SEXP whole = nullptr;
    cetype_t mark = join_into(elt, sep, marks, joined, &whole);
    if (whole == nullptr) {
      string_bytes t = joined.finish();
      whole = new_string(t.data, t.size, mark);
    }
    SET_STRING_ELT(out_sexp, i, whole);
  });
  return out;
}
