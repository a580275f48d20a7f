/* Two .Call routines that do nothing but what every call of a compiled
 * routine costs: one returns at once, the other enters and leaves R's
 * random-number scope, as every tarnbeck routine does. bench/per-call.R
 * times them beside paste_collapse(). */
#include <R.h>
#include <Rinternals.h>

SEXP scope_nothing(SEXP x) { return x; }

SEXP scope_rng(SEXP x) {
  GetRNGstate();
  PutRNGstate();
  return x;
}
