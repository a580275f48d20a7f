// The base R functions the library calls for its own purposes, taken from
// the base namespace when the library is loaded (base_functions.cpp) and
// preserved for good, whatever happens to the bindings they came from. Calls are
// built with these objects in function position, so that nothing the
// global environment holds can stand in for them; S3 methods still
// dispatch.
#ifndef TARNBECK_BASE_FUNCTIONS_H
#define TARNBECK_BASE_FUNCTIONS_H

#include <Rinternals.h>

namespace tarnbeck {

struct base_function_set {
  SEXP as_character, as_list, condition_message, eval_q, identity, is_data_frame, list, quote,
      stop, sys_call, try_catch;
};
extern base_function_set base;

// Called once, when the library is loaded.
void find_base_functions();

}  // namespace tarnbeck

#endif
