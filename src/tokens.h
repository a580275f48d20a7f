// Continuation tokens: where a region parks an R jump until the routine's
// run() resumes it.
#ifndef TARNBECK_TOKENS_H
#define TARNBECK_TOKENS_H

#include <Rcpp.h>

namespace tarnbeck {

// The token of the running routine call. Every call has its own and puts
// its caller's back before it tells R anything, so a jump waiting in one
// call's token is never overwritten by a call made while it waits (R code
// run when leaving the random-number scope may call a routine again).
extern SEXP current_token;

// How many routine calls are running, nested in one another.
extern int call_depth;

// Tokens for calls nested up to `pooled_levels` deep, two per level (the
// call's own, and one for leaving the random-number scope while a jump
// waits in the first), made when the library is loaded so that a call
// allocates none; deeper calls make their own.
constexpr int pooled_levels = 64;
SEXP pooled_token(int level, int which);

// Fills the pool from `saved`, a list that an earlier load of the library
// returned, or with new tokens when it is not one. Returns the list that
// keeps the tokens, which the caller keeps alive. Called by R_init_tarnbeck.
SEXP make_token_pool(SEXP saved);

}  // namespace tarnbeck

#endif
