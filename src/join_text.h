// The text of a join as it is built, and the room it is given: collapse.cpp's
// buffer, apart from its loops.
#ifndef TARNBECK_JOIN_TEXT_H
#define TARNBECK_JOIN_TEXT_H

#include <Rinternals.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

#include "interrupts.h"
#include "run.h"
#include "strings.h"

namespace tarnbeck {

// What the pieces of `x` from `next` on add to a join of bytes: the
// separator and the piece's bytes, each. Counted only for a long join, so
// that its text is given exactly the room it takes. `x` is held by the
// caller.
struct rest_of_join {
  SEXP x;
  const SEXP* array;
  R_xlen_t n;
  std::size_t sep_size;
  R_xlen_t next;

  // The count, in slices with interrupt checks. It stops at the slice that
  // passes R's limit, which is enough for the refusal.
  std::size_t count() const {
    std::size_t sum = 0;
    in_slices("collapse: counting the rest", n - next, [&](R_xlen_t lo, R_xlen_t hi) {
      for (R_xlen_t i = next + lo; i < next + hi; ++i) {
        sum += sep_size + static_cast<std::size_t>(LENGTH(r_chr_at(x, array, i, n)));
      }
      return sum <= static_cast<std::size_t>(INT_MAX);
    });
    return sum;
  }
};

// The bytes of a join, in one read of each piece: copied into a small fixed
// array first, which holds the whole of most list elements' joins, and from
// there into `spill`, a string of the call's scratch, which keeps its room
// from one join to the next. Holds nothing that needs destroying, so it may
// live where R can jump over it. Grown only by what is written, so that no
// byte beyond the joined text is ever touched.
//
// In a join of bytes a piece is an R string read here, in append(sep,
// piece), the one place its bytes are read for copying: when copying it may
// let R code run (counting the rest of a long join, a long copy in slices
// with interrupt checks), the piece is held first, so that its bytes stay
// whatever that code does. A translated join reads its pieces in
// collapse.cpp, which holds each one.
//
// Room: a join's `spill` is only ever given room here, never left to grow
// by itself.
// Up to `counted_from` bytes it grows geometrically, or to a guess of the
// whole; a join whose room would pass that size counts the rest of its
// pieces' bytes (rest_of_join) and is given exactly the room of its text,
// once, so that its room and the R string made from it take twice the text
// at the peak (or the room an earlier join of the call left), whatever a
// doubling or a guess would have said. A join whose pieces are translated
// cannot be counted ahead and grows geometrically: what it adds to the room
// it started with is at most twice its text.
class join_text {
 public:
  join_text(std::string& spill, const holds& h) : spill_(spill), h_(h) {}

  // Starts a new join (without allocating); `rest`, when given, counts what
  // its pieces after the one being appended will add.
  void restart(const rest_of_join* rest = nullptr) {
    to_ = chunk_;
    spill_.clear();
    rest_ = rest;
    counted_ = false;
  }

  // Appends `sep`, bytes of the call's own, and then the R string `piece`.
  void append(byte_span sep, SEXP piece) {
    byte_span t = r_str_bytes(piece);
    if (sep.size + t.size <= room_in_chunk()) {
      std::memcpy(to_, sep.data, sep.size);
      std::memcpy(to_ + sep.size, t.data, t.size);
      to_ += sep.size + t.size;
      return;
    }
    h_.set(holds::piece, piece);
    make_room(sep.size + t.size);
    append_long(sep);
    append_long(t);
  }

  // Appends bytes that stay put whatever R code runs meanwhile: the call's
  // own (a separator, a translation), or those of an R string the caller
  // holds.
  void append_bytes(byte_span b) {
    if (b.size > room_in_chunk()) {
      make_room(b.size);
    }
    append_long(b);
  }

  // Room for about `size` bytes in all, guessed before growing piece by
  // piece would copy the text again and again. A guess past `counted_from`
  // is not trusted: give_room() counts the rest instead. Room asked for is
  // not touched until it is written; a counted join needs no guess.
  void expect(std::size_t size) {
    std::size_t room = spill_.capacity();
    if (!counted_ && size > room && size > chunk_size) {
      // At least doubled, so that guesses that keep rising copy little.
      give_room(size / 2 > room ? size : 2 * room, 0);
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
      // Only when R code lengthened a piece after the rest was counted:
      // the text is all there, room for exactly that.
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
  std::size_t room_in_chunk() const { return static_cast<std::size_t>(chunk_ + chunk_size - to_); }

  void flush() {
    spill_.append(chunk_, used());
    to_ = chunk_;
  }

  // Room in `spill` for the text so far and `n` bytes more, which the chunk
  // cannot take, and for what the chunk takes after them: so that the text
  // fits the room when it is finished, and is not moved once more then.
  // Refuses a text longer than R allows before it is copied.
  void make_room(std::size_t n) {
    std::size_t need = size() + n;
    r_str_check_size(need);
    std::size_t want = counted_ ? need : need + chunk_size;
    if (want <= spill_.capacity()) {
      return;
    }
    std::size_t doubled = 2 * spill_.capacity();
    give_room(want > doubled ? want : doubled < max_size ? doubled : max_size, n);
  }

  // Room for `room` bytes; but a join that can count its rest and whose
  // room would pass `counted_from` is given exactly the room of its whole
  // text instead: what is written, `n` bytes on their way and the pieces
  // still to come, however little the last doubling or guess said.
  void give_room(std::size_t room, std::size_t n) {
    if (!counted_ && room > counted_from && rest_ != nullptr) {
      room = size() + n + rest_->count();
      counted_ = true;
      r_str_check_size(room);
    }
    grow_to(room);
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

  // Appends bytes that make_room() has made room for; a long run is copied
  // in slices with an interrupt check after each. The bytes' owner is held.
  void append_long(byte_span b) {
    if (b.size > room_in_chunk()) {
      flush();
    }
    if (b.size <= room_in_chunk()) {
      std::memcpy(to_, b.data, b.size);
      to_ += b.size;
      return;
    }
    in_byte_slices("collapse: copying a long run of bytes", b.size,
                   [&](std::size_t at, std::size_t k) {
                     spill_.append(b.data + at, k);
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

}  // namespace tarnbeck

#endif
