// The nine operations, one family per file, over R vectors. They report
// failures by throwing, and hold in the call's slots what they read across
// a point where R code may run. What needs C++ memory is the call's scratch, owned outside the
// call's region and handed in.
#ifndef TARNBECK_OPERATIONS_H
#define TARNBECK_OPERATIONS_H

#include <Rinternals.h>

#include <cstddef>
#include <memory>
#include <string>

#include "run.h"
#include "strings.h"

// Each is called by the routine of the same name (entry.cpp), which the R
// function named beside it calls.

// collapse.cpp. The separator as given, the joined text, and the
// separator's UTF-8 translation when one is needed.
struct collapse_scratch {
  tarnbeck::marked_string collapse;
  std::string joined;
  std::string separator_utf8;
};
// paste_collapse(): a character vector of one string, marked as
// collapse.cpp explains.
SEXP PasteCollapse(SEXP x, collapse_scratch& scratch, const tarnbeck::holds& h);
// paste_collapse_list()
SEXP PasteCollapseListElems(SEXP x, collapse_scratch& scratch, const tarnbeck::holds& h);

// interleave.cpp. correct_interleave()'s target, copied.
struct target_scratch {
  tarnbeck::marked_string target;
};
// interleave_strings()
SEXP InterleaveStrings(SEXP x, SEXP y, const tarnbeck::holds& h);
// interleave_string_list()
SEXP InterleaveStringList(SEXP x, SEXP y, const tarnbeck::holds& h);
// correct_interleave(): one target
SEXP CorrectInterleave0(const std::string& target, SEXP x, SEXP y, const tarnbeck::holds& h);
// correct_interleave_list(): a vector of targets
SEXP CorrectInterleave(SEXP targets, SEXP x, SEXP y, const tarnbeck::holds& h);

// nth.cpp
// nth_elem_num()
SEXP NumListElemsNthElem(SEXP x, int n, const tarnbeck::holds& h);
// nth_elem_chr()
SEXP CharListElemsNthElem(SEXP x, int n, const tarnbeck::holds& h);

// empties.cpp. The indices of the strings kept, noted as they are found:
// one buffer for the whole call, reused from element to element.
class kept_index {
 public:
  // Starts an element: none noted, and room for `n` indices, the most it
  // can note. Room is only touched where it is written; the old buffer is
  // freed before a larger one is taken. May throw std::bad_alloc.
  void start(R_xlen_t n) {
    size_ = 0;
    if (n > room_) {
      R_xlen_t room = n > first_room ? n : first_room;
      at_.reset();
      room_ = 0;
      at_.reset(new R_xlen_t[static_cast<std::size_t>(room)]);
      room_ = room;
    }
  }
  // Notes each `j` of [from, to) for which `survives(j)` is true, without a
  // branch: which strings are kept is as good as random. The count stays in
  // a local, which a store through `at_` cannot change.
  template <typename Survives>
  void note_if(R_xlen_t from, R_xlen_t to, Survives&& survives) {
    R_xlen_t* at = at_.get();
    R_xlen_t size = size_;
    for (R_xlen_t j = from; j < to; ++j) {
      at[size] = j;
      size += survives(j);
    }
    size_ = size;
  }
  // Keeps, of the indices noted from the `from`th on, those for which
  // `survives(j)` is true.
  template <typename Survives>
  void filter_from(R_xlen_t from, Survives&& survives) {
    R_xlen_t* at = at_.get();
    R_xlen_t size = size_, w = from;
    for (R_xlen_t k = from; k < size; ++k) {
      R_xlen_t j = at[k];
      at[w] = j;
      w += survives(j);
    }
    size_ = w;
  }
  R_xlen_t size() const { return size_; }
  R_xlen_t operator[](R_xlen_t k) const { return at_[k]; }

 private:
  static constexpr R_xlen_t first_room = 1024;

  std::unique_ptr<R_xlen_t[]> at_;
  R_xlen_t size_ = 0;
  R_xlen_t room_ = 0;
};
// remove_empty_strings()
SEXP StrListRemoveEmpties(SEXP x, kept_index& buffer, const tarnbeck::holds& h);

#endif
