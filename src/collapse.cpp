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
#include "run.h"
#include "strings.h"

using namespace tarnbeck;

namespace {

// A join guesses its room after this many pieces, with this margin.
constexpr R_xlen_t guessed_after = 256;
constexpr double guess_margin = 1.125;

// What a mark asks of the join; a later one outranks an earlier one.
enum marking { as_native, as_utf8, as_bytes };

cetype_t encoding_of(marking m) {
  return m == as_utf8 ? CE_UTF8 : m == as_bytes ? CE_BYTES : CE_NATIVE;
}

// Whether strings marked UTF-8 or latin1 are in the session's own encoding:
// asked of R once per call, through a short string with that mark (asking
// through the string at hand would translate all of it). Asking allocates,
// so the string at hand is held first.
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
      h_.set(holds::string1, s);
    }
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

  const holds& h_;
  int utf8_ = -1, latin1_ = -1;
};

// The separator as given, how its mark counts, and its UTF-8 translation
// (in the call's scratch) once one is needed.
struct separator {
  const marked_string& given;
  marking mark;
  std::string& utf8;
  bool translated;
};

separator make_separator(const marked_string& collapse, std::string& utf8, mark_cache& marks) {
  separator sep{collapse, as_native, utf8, false};
  sep.mark = marks.of(collapse.encoding, nullptr);
  return sep;
}

// What the pieces of `x` from `next` on add to a join of bytes: the
// separator and the piece's bytes, each. Counted only for a long join, so
// that its text is given exactly the room it takes.
struct rest_of_join {
  SEXP x;
  const SEXP* array;
  R_xlen_t n;
  std::size_t sep_size;
  R_xlen_t next;

  // The count, in slices with interrupt checks; one past R's limit at most,
  // enough for the refusal.
  std::size_t count() const {
    std::size_t sum = 0;
    in_slices(n - next, [&](R_xlen_t lo, R_xlen_t hi) {
      for (R_xlen_t i = next + lo; i < next + hi; ++i) {
        sum += sep_size + static_cast<std::size_t>(LENGTH(r_chr_at(x, array, i, n)));
      }
      return sum <= static_cast<std::size_t>(INT_MAX);
    });
    return sum;
  }
};

// The text of a join as it is built, in one read of each piece: copied into
// a small fixed array first, which holds the whole of most list elements'
// joins, and from there into `spill`, a string of the caller's, which keeps
// its room from one join to the next. Holds nothing that needs destroying,
// so it may live where R can jump over it; `spill` is the call's scratch.
// Grown only by what is written, so that no byte beyond the joined text is
// ever touched. A piece long enough to be copied in slices is held, since
// R code may run between its slices.
//
// Room: `spill` is only ever given room here, never left to grow by itself.
// Up to `counted_from` bytes it grows geometrically, or to a guess of the
// whole; a join that reaches that size counts the rest of its pieces' bytes
// (rest_of_join) and is given exactly the room of its text, once, so that
// its text and the R string made from it take twice the text at the peak,
// whatever a guess would have said. A join whose pieces are translated
// cannot be counted ahead and grows geometrically: its room is at most
// twice its text.
class join_text {
 public:
  join_text(std::string& spill, const holds& h) : spill_(spill), h_(h) {}

  // Starts a new join; `rest`, when given, counts what its pieces after the
  // one being appended will add.
  void clear(const rest_of_join* rest = nullptr) {
    to_ = chunk_;
    spill_.clear();
    rest_ = rest;
    counted_ = false;
  }

  // Appends `a` and then `b`: a separator and a piece, the bytes of the R
  // string `owner` (or of no R string, for nullptr).
  void append(const char* a, std::size_t na, const char* b, std::size_t nb, SEXP owner) {
    if (na + nb <= static_cast<std::size_t>(chunk_ + chunk_size - to_)) {
      std::memcpy(to_, a, na);
      std::memcpy(to_ + na, b, nb);
      to_ += na + nb;
      return;
    }
    make_room(na + nb);
    append_long(a, na, nullptr);
    append_long(b, nb, owner);
  }

  void append(const char* b, std::size_t nb, SEXP owner) {
    if (nb <= static_cast<std::size_t>(chunk_ + chunk_size - to_)) {
      std::memcpy(to_, b, nb);
      to_ += nb;
      return;
    }
    make_room(nb);
    append_long(b, nb, owner);
  }

  // Room for about `size` bytes in all, guessed before growing piece by
  // piece would copy the text again and again. A guess past `counted_from`
  // is not trusted: the rest is counted instead. Room asked for is not
  // touched until it is written.
  void expect(std::size_t size) {
    if (counted_) {
      return;
    }
    if (size > counted_from && rest_ != nullptr) {
      count_rest(0);
      return;
    }
    std::size_t room = spill_.capacity();
    if (size > room && size > chunk_size) {
      // At least doubled, so that guesses that keep rising copy little.
      grow_to(size / 2 > room ? size : 2 * room);
    }
  }

  std::size_t size() const { return spill_.size() + used(); }

  // The joined text: in the array, or moved on to `spill`. Refused if
  // longer than R allows.
  byte_span finish() {
    r_str_check_size(size());
    if (spill_.empty()) {
      return byte_span{chunk_, used()};
    }
    if (size() > spill_.capacity()) {
      // The text is all there: room for exactly that.
      grow_to(size());
    }
    flush();
    return byte_span{spill_.data(), spill_.size()};
  }

 private:
  static constexpr std::size_t chunk_size = 4096;
  static constexpr std::size_t max_size = static_cast<std::size_t>(INT_MAX) + 1;
  // The size from which a join counts its text rather than guess it: above
  // what the caches hold, where reading each piece's length once more costs
  // little beside copying its bytes, and memory starts to matter.
  static constexpr std::size_t counted_from = std::size_t{1} << 24;

  std::size_t used() const { return static_cast<std::size_t>(to_ - chunk_); }

  void flush() {
    spill_.append(chunk_, used());
    to_ = chunk_;
  }

  // Room in `spill` for the text so far and `n` bytes more, which the chunk
  // cannot take. Refuses a text longer than R allows before it is copied.
  void make_room(std::size_t n) {
    std::size_t need = size() + n;
    r_str_check_size(need);
    if (need <= spill_.capacity()) {
      return;
    }
    if (!counted_ && need > counted_from && rest_ != nullptr) {
      count_rest(n);
      return;
    }
    std::size_t doubled = 2 * spill_.capacity();
    grow_to(need > doubled ? need : doubled < max_size ? doubled : max_size);
  }

  // Exactly the room of the whole text: what is written, `n` bytes on their
  // way, and the pieces still to come.
  void count_rest(std::size_t n) {
    std::size_t total = size() + n;
    total += rest_->count();
    counted_ = true;
    r_str_check_size(total);
    grow_to(total);
  }

  // Room for `room` bytes: a new buffer of exactly that size, into which the
  // text is moved, the old one freed at once (std::string's own growth
  // would at least double it).
  void grow_to(std::size_t room) {
    if (room <= spill_.capacity()) {
      return;
    }
    std::string fresh;
    fresh.reserve(room);
    fresh.append(spill_);
    spill_.swap(fresh);
  }

  // Appends `n` bytes that make_room() has made room for. A long piece is
  // copied in slices with an interrupt check after each, held meanwhile.
  void append_long(const char* p, std::size_t n, SEXP owner) {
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
    if (n > bytes_per_check && owner != nullptr) {
      h_.set(holds::string1, owner);
    }
    in_byte_slices(n, [&](std::size_t at, std::size_t k) {
      spill_.append(p + at, k);
      return k;
    });
  }

  char chunk_[chunk_size];
  char* to_ = chunk_;
  std::string& spill_;
  const holds& h_;
  const rest_of_join* rest_ = nullptr;
  bool counted_ = false;
};

// Where a slice of a long string in UTF-8 may end: at `hi` unless that is
// inside a character as R's translation reads the string, else at that
// character's first byte. The translation reads a character whole where
// its bytes are valid and one byte at a time where they are not, so any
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

// Appends the UTF-8 translation of the `size` bytes at `bytes` (marked
// `ce`, not "bytes") to `out`; `whole` is the R string of those bytes, held
// while it is translated, or nullptr for bytes of the call's own. A long
// string whose encoding lets it be cut anywhere, or at a character's start,
// is translated a slice at a time, with an interrupt check after each: R's
// translation goes byte by byte through what it cannot translate, so the
// slices' translations join to that of the whole.
void append_utf8(join_text& out, const char* bytes, std::size_t size, cetype_t ce, SEXP whole,
                 mark_cache& marks, const holds& h) {
  if (size > bytes_per_check && ce == CE_UTF8) {
    out.append(bytes, size, whole);
    return;
  }
  if (whole != nullptr) {
    h.set(holds::string1, whole);
  }
  bool anywhere = ce == CE_LATIN1 || MB_CUR_MAX == 1;
  if (size > bytes_per_check && (anywhere || marks.is_utf8(whole))) {
    in_byte_slices(size, [&](std::size_t lo, std::size_t n) {
      std::size_t hi = lo + n;
      if (!anywhere && hi < size) {
        hi = utf8_cut(bytes, hi);
      }
      const void* vmax = vmaxget();
      SEXP part = PROTECT(Rf_mkCharLenCE(bytes + lo, static_cast<int>(hi - lo), ce));
      const char* utf8 = Rf_translateCharUTF8(part);
      out.append(utf8, std::strlen(utf8), nullptr);
      UNPROTECT(1);
      vmaxset(vmax);
      return hi - lo;
    });
    return;
  }
  const void* vmax = vmaxget();
  SEXP s = whole != nullptr ? whole : PROTECT(r_str_new(bytes, size, ce));
  const char* utf8 = Rf_translateCharUTF8(s);
  out.append(utf8, std::strlen(utf8), nullptr);
  if (whole == nullptr) {
    UNPROTECT(1);
  }
  vmaxset(vmax);
}

void append_utf8(join_text& out, SEXP s, cetype_t ce, mark_cache& marks, const holds& h) {
  append_utf8(out, R_CHAR(s), static_cast<std::size_t>(LENGTH(s)), ce, s, marks, h);
}

// The pieces of `x` and the separator between neighbours, as they are.
void join_unchanged(SEXP x, const SEXP* array, const separator& sep, join_text& out) {
  R_xlen_t n = XLENGTH(x);
  const std::string& collapse = sep.given.bytes;
  rest_of_join rest{x, array, n, collapse.size(), 1};
  out.clear(&rest);
  SEXP s = r_chr_at(x, array, 0, n);
  byte_span t = r_str_bytes(s);
  out.append(t.data, t.size, s);
  in_slices(n - 1, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t i = lo + 1; i <= hi; ++i) {
      rest.next = i + 1;
      SEXP s = r_chr_at(x, array, i, n);
      byte_span t = r_str_bytes(s);
      out.append(collapse.data(), collapse.size(), t.data, t.size, s);
    }
    return true;
  });
}

// The pieces of `x` and the separator between neighbours, in UTF-8.
void join_utf8(SEXP x, const SEXP* array, separator& sep, mark_cache& marks, join_text& out,
               const holds& h) {
  R_xlen_t n = XLENGTH(x);
  if (n > 1 && !sep.translated) {
    // From the separator's bytes: a long one never becomes an R string whole.
    join_text utf8(sep.utf8, h);
    const std::string& given = sep.given.bytes;
    append_utf8(utf8, given.data(), given.size(), sep.given.encoding, nullptr, marks, h);
    byte_span t = utf8.finish();
    if (t.data != sep.utf8.data()) {
      sep.utf8.assign(t.data, t.size);
    }
    sep.translated = true;
  }
  out.clear();
  SEXP s = r_chr_at(x, array, 0, n);
  append_utf8(out, s, Rf_getCharCE(s), marks, h);
  in_slices(n - 1, [&](R_xlen_t lo, R_xlen_t hi) {
    for (R_xlen_t i = lo + 1; i <= hi; ++i) {
      SEXP s = r_chr_at(x, array, i, n);
      out.append(sep.utf8.data(), sep.utf8.size(), nullptr);
      append_utf8(out, s, Rf_getCharCE(s), marks, h);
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
// one string itself, that string is put there and `out` is left empty.
cetype_t join_into(SEXP x, separator& sep, mark_cache& marks, join_text& out, const holds& h,
                   SEXP* whole = nullptr) {
  out.clear();
  R_xlen_t n = XLENGTH(x);
  if (n == 0) {
    return CE_NATIVE;
  }
  const SEXP* array = r_elements(x);
  // With one piece the separator plays no part, not even through its mark.
  marking mark = n > 1 ? sep.mark : as_native;
  SEXP s = r_chr_at(x, array, 0, n);
  cetype_t ce = Rf_getCharCE(s);
  if (ce != CE_NATIVE) {
    marking m = marks.of(ce, s);
    mark = m > mark ? m : mark;
  }
  if (n == 1 && whole != nullptr && s != NA_STRING && encoding_of(mark) == ce) {
    *whole = s;
    return ce;
  }
  const std::string& collapse = sep.given.bytes;
  const char* sep_data = collapse.data();
  std::size_t sep_size = collapse.size();
  rest_of_join rest{x, array, n, sep_size, 1};
  out.clear(&rest);
  // Whether bytes were left out once they were bound to be translated.
  bool skipped = mark == as_utf8;
  if (!skipped) {
    byte_span t = r_str_bytes(s);
    out.append(t.data, t.size, s);
  }

  auto piece = [&](R_xlen_t i) {
    rest.next = i + 1;
    SEXP s = r_chr_at(x, array, i, n);
    byte_span t = r_str_bytes(s);
    cetype_t ce = Rf_getCharCE(s);
    if (ce != CE_NATIVE) {
      marking m = marks.of(ce, s);
      mark = m > mark ? m : mark;
    }
    if (mark != as_utf8) {
      out.append(sep_data, sep_size, t.data, t.size, s);
    } else {
      skipped = true;
    }
  };
  // Room for the whole text, guessed from the pieces up to `i`: early, so
  // that the text is seldom copied as it grows, and again as it goes on.
  auto guess = [&](R_xlen_t i) {
    if (i < n - 1 && !skipped) {
      double share = static_cast<double>(n) / static_cast<double>(i + 1);
      out.expect(static_cast<std::size_t>(static_cast<double>(out.size()) * share * guess_margin));
    }
  };
  R_xlen_t early = n - 1 < guessed_after ? n - 1 : guessed_after;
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
    join_utf8(x, array, sep, marks, out, h);
  } else if (skipped) {
    join_unchanged(x, array, sep, out);
  }
  return encoding_of(mark);
}

}  // namespace

SEXP PasteCollapse(SEXP x, collapse_scratch& scratch, const holds& h) {
  mark_cache marks(h);
  separator sep = make_separator(scratch.collapse, scratch.separator_utf8, marks);
  join_text joined(scratch.joined, h);
  cetype_t mark = join_into(x, sep, marks, joined, h);
  byte_span t = joined.finish();
  SEXP out = h.set(holds::result, Rf_allocVector(STRSXP, 1));
  SET_STRING_ELT(out, 0, r_str_new(t.data, t.size, mark));
  return out;
}

SEXP PasteCollapseListElems(SEXP x, collapse_scratch& scratch, const holds& h) {
  SEXP out = h.set(holds::result, Rf_allocVector(STRSXP, XLENGTH(x)));
  mark_cache marks(h);
  separator sep = make_separator(scratch.collapse, scratch.separator_utf8, marks);
  join_text joined(scratch.joined, h);
  walk_characters(x, h, [&](R_xlen_t i, SEXP elt, bool) {
    SEXP whole = nullptr;
    cetype_t mark = join_into(elt, sep, marks, joined, h, &whole);
    if (whole == nullptr) {
      byte_span t = joined.finish();
      whole = r_str_new(t.data, t.size, mark);
    }
    SET_STRING_ELT(out, i, whole);
  });
  return out;
}
