// What the library keeps from loading on (src/init.cpp): the base R
// functions it calls for its own purposes, and Rcpp's entry points that it
// calls itself.
#ifndef TARNBECK_BASE_FUNCTIONS_H
#define TARNBECK_BASE_FUNCTIONS_H

#include <Rcpp.h>

namespace tarnbeck {

// Taken from the base namespace when the library is loaded and preserved
// for good, whatever happens to the bindings they came from.
// Calls are built with these objects in function position, so that nothing
// the global environment holds can stand in for them; S3 methods still
// dispatch.
struct base_function_set {
  SEXP as_character, as_list, condition_message, eval_q, identity, is_data_frame, list, quote,
      stop, sys_call, try_catch;
};
extern base_function_set base;

// Rcpp's random-number scope, entered and left by every routine call.
// Rcpp's library is asked for these on first use, inside a region of their
// own: they are stored only once found, so a call made while Rcpp's
// library is not loaded fails with R's error, every time, and leaves
// nothing half-made. Once they are found, every other entry point that
// Rcpp's headers look up is there too (Rcpp registers them all at once), so
// none of the headers' own one-time lookups can fail. Each opens its own
// regions.
void enter_rng_scope();
void exit_rng_scope();

}  // namespace tarnbeck

#endif
