// Collapsing: joining the strings of a character vector, or of every vector
// of a list, with a separator between neighbours.
//
// How the joined text is marked. When every piece (and the separator, if
// there are two pieces or more) is unmarked, ASCII or marked with the
// session's own encoding, the bytes are joined as they are and the result is
// marked native: the common case costs one look at each string's mark.
// Otherwise joining the bytes would give text valid in no encoding, so the
// pieces' UTF-8 translations are joined and the result is marked UTF-8, as
// paste() does in a UTF-8 session (elsewhere paste() translates to the
// native encoding). Strings marked "bytes" are never translated: one among the
// pieces makes the result the bytes unchanged, marked "bytes".

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interrupts.h"
#include "join_text.h"
#include "lists.h"
#include "operations.h"
#include "run.h"
#include "strings.h"

using namespace tarnbeck;

namespace {

// A join guesses its room after this many pieces, with this margin.
constexpr R_xlen_t guessed_after = 256;
constexpr double guess_margin = 1.125;

// What a mark asks of the join; one later in this list outranks an earlier
// one.
enum marking { as_native, as_utf8, as_bytes };

cetype_t encoding_of(marking m) {
  return m == as_utf8 ? CE_UTF8 : m == as_bytes ? CE_BYTES : CE_NATIVE;
}

// Whether strings marked UTF-8 or latin1 are in the session's own encoding:
// asked of R once per call, through a short string with that mark (asking
// through the string at hand would translate all of it). Asking allocates,
// and an R that runs finalizers as it collects runs R code there, so the
// string at hand is held first (as the piece).
class mark_cache {
 public:
  explicit mark_cache(const holds& h) : h_(h) {}

  // What the mark `ce` of the string `s` asks of the join.
  marking of(cetype_t ce, SEXP s) {
    if (ce == CE_NATIVE) {
      return as_native;
    }
    if (ce == CE_BYTES) {
      return as_bytes;
    }
    return is_native(ce, s) ? as_native : as_utf8;
  }

  // Whether the session's own encoding is UTF-8.
  bool is_utf8(SEXP s) { return is_native(CE_UTF8, s); }

 private:
  bool is_native(cetype_t ce, SEXP s) {
    int& known = ce == CE_UTF8 ? utf8_ : latin1_;
    if (known < 0 && s != nullptr) {
      h_.set(holds::piece, s);
    }
    if (known < 0) {
      // "\u00e9" in UTF-8 or latin1. R translates nothing that already is
      // in the native encoding.
      SEXP probe = h_.set(holds::part, Rf_mkCharCE(ce == CE_UTF8 ? "\xc3\xa9" : "\xe9", ce));
      const void* vmax = vmaxget();
      known = Rf_translateChar(probe) == R_CHAR(probe);
      vmaxset(vmax);
    }
    return known != 0;
  }

  const holds& h_;
  int utf8_ = -1, latin1_ = -1;
};

// Where a slice of a long native string in a UTF-8 session may end: at `hi`
// unless that is inside a character as R's translation reads the string,
// else at that character's first byte. R 4.2 translates such a string,
// escaping the bytes that are not UTF-8 (R 4.5 and 4.6 hand it back as it
// is, which any cut leaves alone): it reads a character whole where its
// bytes are valid and one byte at a time where they are not, so any
// byte that is not a continuation byte starts a character, and a
// continuation byte starts one unless it belongs to the sequence that the
// nearest such byte before it begins (at most five places back, for the
// longest sequence a first byte can announce). Ending at a first byte is
// always safe, so a sequence is taken at its announced length, valid or
// not.
std::size_t utf8_cut(const char* bytes, std::size_t hi) {
  auto continues = [&](std::size_t i) {
    return (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80;
  };
  if (!continues(hi)) {
    return hi;
  }
  for (std::size_t back = 1; back <= 5 && back <= hi; ++back) {
    std::size_t at = hi - back;
    if (!continues(at)) {
      unsigned char first = static_cast<unsigned char>(bytes[at]);
      std::size_t length = first < 0xC0   ? 1
                           : first < 0xE0 ? 2
                           : first < 0xF0 ? 3
                           : first < 0xF8 ? 4
                           : first < 0xFC ? 5
                           : first < 0xFE ? 6
                                          : 1;
      return at + length > hi ? at : hi;
    }
  }
  // Continuation bytes all the way back: each is read alone.
  return hi;
}

// Appends R's UTF-8 translation of `s` to `out`, a string made for it (held
// in slot part) or one the caller holds.
void append_translation(join_text& out, SEXP s) {
  const void* vmax = vmaxget();
  const char* utf8 = Rf_translateCharUTF8(s);
  out.append_bytes(byte_span{utf8, std::strlen(utf8)});
  vmaxset(vmax);
}

// Appends the UTF-8 translation of `b`, the bytes of the R string `whole`
// (held by the caller) or of the call's own (`whole` nullptr), marked `ce`.
// Strings marked UTF-8 or "bytes" go as they are. A long
// string whose encoding lets it be cut anywhere, or at a character's start,
// is translated a slice at a time, with an interrupt check after each: R's
// translation goes byte by byte through what it cannot translate, so the
// slices' translations join to that of the whole. (In a multibyte session
// other than UTF-8 a long native string is translated whole.)
void append_utf8(join_text& out, byte_span b, cetype_t ce, SEXP whole, mark_cache& marks,
                 const holds& h) {
  if (ce == CE_BYTES || (ce == CE_UTF8 && b.size > bytes_per_check)) {
    out.append_bytes(b);
    return;
  }
  bool anywhere = ce == CE_LATIN1 || MB_CUR_MAX == 1;
  if (b.size > bytes_per_check && (anywhere || marks.is_utf8(whole))) {
    in_byte_slices(
        "collapse: translating a long piece", b.size, [&](std::size_t lo, std::size_t n) {
          std::size_t hi = lo + n;
          if (!anywhere && hi < b.size) {
            hi = utf8_cut(b.data, hi);
          }
          append_translation(out, h.set(holds::part, r_str_new(b.data + lo, hi - lo, ce)));
          return hi - lo;
        });
    return;
  }
  append_translation(out,
                     whole != nullptr ? whole : h.set(holds::part, r_str_new(b.data, b.size, ce)));
}

// The separator as given, how its mark counts, and its UTF-8 translation
// (in the call's scratch) once one is needed.
struct separator {
  byte_span given;
  cetype_t encoding;
  marking mark;
  std::string& utf8;
  bool translated;
};

// Joins the strings of vectors with one separator: the set-up of a call,
// shared by the vectors it joins.
class collapser {
 public:
  collapser(collapse_scratch& scratch, const holds& h)
      : h_(h),
        marks_(h),
        sep_{byte_span{scratch.collapse.bytes.data(), scratch.collapse.bytes.size()},
             scratch.collapse.encoding, as_native, scratch.separator_utf8, false},
        out_(scratch.joined, h) {
    sep_.mark = marks_.of(sep_.encoding, nullptr);
  }

  // The strings of `x` joined, as a new R string, or `x`'s one string
  // itself when that is the result. Each string is read once, its bytes
  // copied as they come until a mark asks for UTF-8 (a long join reads the
  // lengths of the pieces still to come once more, to count them); then the
  // pieces are read again and translated (or, should a "bytes" mark come
  // after that, copied again). An empty `x` gives "".
  // Every joined text becomes an R string, so one longer than R allows is
  // refused before it is built.
  SEXP join(SEXP x) {
    R_xlen_t n = XLENGTH(x);
    const SEXP* array = r_elements(x);
    if (n == 0) {
      return R_BlankString;
    }
    // With one piece the separator plays no part, not even through its mark.
    marking mark = n > 1 ? sep_.mark : as_native;
    SEXP first = r_chr_at(x, array, 0, n);
    cetype_t ce = Rf_getCharCE(first);
    if (n == 1 && first != NA_STRING && encoding_of(merge(mark, ce, first)) == ce) {
      return first;
    }
    rest_of_join rest{x, array, n, sep_.given.size, 1};
    out_.restart(&rest);
    // Whether bytes were left out once they were bound to be translated.
    bool skipped = false;
    each_piece(
        x, array, n,
        [&](R_xlen_t i, SEXP s) {
          rest.next = i + 1;
          mark = merge(mark, Rf_getCharCE(s), s);
          if (mark != as_utf8) {
            out_.append(separator_before(i, sep_.given), s);
          } else {
            skipped = true;
          }
        },
        [&](R_xlen_t visited) {
          if (visited < n && !skipped) {
            double share = static_cast<double>(n) / static_cast<double>(visited);
            out_.expect(
                static_cast<std::size_t>(static_cast<double>(out_.size()) * share * guess_margin));
          }
        });
    if (mark == as_utf8) {
      join_translated(x, array, n);
    } else if (skipped) {
      out_.restart(&rest);
      each_piece(
          x, array, n,
          [&](R_xlen_t i, SEXP s) {
            rest.next = i + 1;
            out_.append(separator_before(i, sep_.given), s);
          },
          [](R_xlen_t) {});
    }
    byte_span t = out_.finish();
    return r_str_new(t.data, t.size, encoding_of(mark));
  }

 private:
  // The mark of a join so far, `mark`, with that of a piece `s` marked `ce`.
  marking merge(marking mark, cetype_t ce, SEXP s) {
    if (ce == CE_NATIVE) {
      return mark;
    }
    marking m = marks_.of(ce, s);
    return m > mark ? m : mark;
  }

  static byte_span separator_before(R_xlen_t i, byte_span sep) {
    return byte_span{sep.data, i == 0 ? 0 : sep.size};
  }

  // Calls `piece(i, s)` for every string `s` of `x`, in order, and
  // `visited(k)` once the first `guessed_after` and then after every slice
  // of pieces, with the count of pieces visited so far.
  template <typename Piece, typename Visited>
  static void each_piece(SEXP x, const SEXP* array, R_xlen_t n, Piece&& piece, Visited&& visited) {
    R_xlen_t early = n < guessed_after ? n : guessed_after;
    for (R_xlen_t i = 0; i < early; ++i) {
      piece(i, r_chr_at(x, array, i, n));
    }
    count_work("collapse: the first pieces", early);
    visited(early);
    in_slices("collapse: pieces", n - early, [&](R_xlen_t lo, R_xlen_t hi) {
      for (R_xlen_t i = early + lo; i < early + hi; ++i) {
        piece(i, r_chr_at(x, array, i, n));
      }
      visited(early + hi);
      return true;
    });
  }

  // The pieces of `x` and the separator between neighbours, in UTF-8.
  void join_translated(SEXP x, const SEXP* array, R_xlen_t n) {
    if (n > 1 && !sep_.translated) {
      // From the separator's bytes, so that a long one is translated in
      // slices as a piece is, never made an R string whole (but in a
      // multibyte session other than UTF-8).
      join_text utf8(sep_.utf8, h_);
      utf8.restart();
      append_utf8(utf8, sep_.given, sep_.encoding, nullptr, marks_, h_);
      byte_span t = utf8.finish();
      if (t.data != sep_.utf8.data()) {
        sep_.utf8.assign(t.data, t.size);
      }
      sep_.translated = true;
    }
    byte_span sep{sep_.utf8.data(), sep_.utf8.size()};
    out_.restart();
    each_piece(
        x, array, n,
        [&](R_xlen_t i, SEXP s) {
          // Held before the separator is appended, which may let R code run.
          h_.set(holds::piece, s);
          out_.append_bytes(separator_before(i, sep));
          append_utf8(out_, r_str_bytes(s), Rf_getCharCE(s), s, marks_, h_);
        },
        [](R_xlen_t) {});
  }

  const holds& h_;
  mark_cache marks_;
  separator sep_;
  join_text out_;
};

}  // namespace

SEXP PasteCollapse(SEXP x, collapse_scratch& scratch, const holds& h) {
  collapser joins(scratch, h);
  SEXP out = h.set(holds::result, Rf_allocVector(STRSXP, 1));
  SET_STRING_ELT(out, 0, joins.join(x));
  return out;
}

SEXP PasteCollapseListElems(SEXP x, collapse_scratch& scratch, const holds& h) {
  collapser joins(scratch, h);
  SEXP out = h.set(holds::result, Rf_allocVector(STRSXP, XLENGTH(x)));
  walk_characters<1>({x}, h, [&](R_xlen_t i, const SEXP* elt, bool) {
    SET_STRING_ELT(out, i, joins.join(elt[0]));
  });
  return out;
}
