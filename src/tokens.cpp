/*
 * Caches continuation tokens in a plain array that R's garbage collector does not scan, so only
 * the returned list protects them.
 */
#include "tokens.h"

namespace tarnbeck {

SEXP current_token = nullptr;
int call_depth = 0;

namespace {

SEXP token_pool[2 * pooled_levels];

}  // namespace

// Level 3 has slots 6 and 7.
SEXP pooled_token(int level, int which) { return token_pool[2 * level + which]; }

SEXP make_token_pool(SEXP saved) {
  constexpr int n = 2 * pooled_levels;
  bool reuse = TYPEOF(saved) == VECSXP && XLENGTH(saved) == n;
  SEXP keep = reuse ? saved : PROTECT(Rf_allocVector(VECSXP, n));
  for (int i = 0; i < n; ++i) {
    if (!reuse) {
      // Stored at once, because the next allocation could collect an unreachable token.
      SET_VECTOR_ELT(keep, i, R_MakeUnwindCont());
    }
    token_pool[i] = VECTOR_ELT(keep, i);
  }
  if (!reuse) {
    UNPROTECT(1);
  }
  return keep;
}

}  // namespace tarnbeck
