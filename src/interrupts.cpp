#include "interrupts.h"

namespace tarnbeck {

R_xlen_t unchecked_work = 0;

#ifdef TARNBECK_TORTURE

namespace {
// The R function set by tarnbeck_torture_hook(), preserved while it is set.
SEXP hook = nullptr;
}  // namespace

void r_code_may_run(const char* tag) {
  if (hook == nullptr) {
    return;
  }
  SEXP call = PROTECT(Rf_lang2(hook, Rf_mkString(tag)));
  Rf_eval(call, R_GlobalEnv);
  UNPROTECT(1);
}

// The hook that every tagged point where R code may run calls with its
// tag, or none for NULL. Returns NULL.
extern "C" SEXP tarnbeck_torture_hook(SEXP fn) {
  if (hook != nullptr) {
    R_ReleaseObject(hook);
    hook = nullptr;
  }
  if (fn != R_NilValue) {
    R_PreserveObject(fn);
    hook = fn;
  }
  return R_NilValue;
}

#endif

}  // namespace tarnbeck
