// The base R functions that the library calls for its own purposes.
#ifndef TARNBECK_BASE_FUNCTIONS_H
#define TARNBECK_BASE_FUNCTIONS_H

#include <Rcpp.h>

namespace tarnbeck {

// Taken from the base namespace when the library is loaded. Calls are built
// with these objects in function position, so that nothing the global
// environment holds can stand in for them; S3 methods still dispatch.
struct base_function_set {
  SEXP as_character, as_list, condition_message, eval_q, identity, is_data_frame, list, quote,
      simple_error, stop, try_catch;
  // function() sys.call(-1), base's own sys.call in its body: called from
  // the library, it gives the call of the innermost R function running.
  SEXP caller_call;
  // An interrupt raised as R raises one, in R's API: calling and exiting
  // handlers for "interrupt" see it, with a "resume" restart; unhandled, it
  // ends at top level. Returns only when a handler resumes it.
  SEXP raise_interrupt;
};
extern base_function_set base;

// Fills `base` from `saved`, a list that an earlier load of the library
// returned, or from the base namespace when it is not one. Returns the list
// that keeps the functions, which the caller keeps alive. Called by
// R_init_tarnbeck.
SEXP find_base_functions(SEXP saved);

}  // namespace tarnbeck

#endif
