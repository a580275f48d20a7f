/* The least work a native routine can do for each of tarnbeck's results:
 * R's API alone, no conversions (the benchmark's inputs already have the
 * wanted types), reads through the *_RO pointers of non-ALTREP vectors,
 * every store through SET_STRING_ELT/SET_VECTOR_ELT, prefetching on long
 * walks, and the random-number scope that every tarnbeck routine enters.
 * bench/run.R checks each result identical() to tarnbeck's before timing. */
#include <R.h>
#include <Rinternals.h>
#include <stdlib.h>
#include <string.h>

#define AHEAD 16

static const SEXP *strings(SEXP x) { return STRING_PTR_RO(x); }
static const SEXP *elements(SEXP x) { return (const SEXP *) DATAPTR_RO(x); }

/* ---- collapsing ---- */

static char *buffer = NULL;
static size_t buffer_size = 0;

static char *room(size_t n) {
  if (n + 1 > buffer_size) {
    free(buffer);
    buffer_size = 2 * n + 1;
    buffer = malloc(buffer_size);
    if (buffer == NULL) { buffer_size = 0; Rf_error("out of memory"); }
  }
  return buffer;
}

static SEXP join(SEXP x, const char *sep, size_t sep_n) {
  R_xlen_t n = XLENGTH(x);
  const SEXP *s = strings(x);
  size_t size = n > 0 ? sep_n * (size_t) (n - 1) : 0;
  for (R_xlen_t i = 0; i < n; i++) {
    if (i + AHEAD < n) __builtin_prefetch(s[i + AHEAD]);
    size += LENGTH(s[i]);
  }
  char *out = room(size), *d = out;
  for (R_xlen_t i = 0; i < n; i++) {
    if (i + AHEAD < n) __builtin_prefetch(s[i + AHEAD]);
    if (i > 0) { memcpy(d, sep, sep_n); d += sep_n; }
    size_t k = LENGTH(s[i]);
    memcpy(d, CHAR(s[i]), k);
    d += k;
  }
  return Rf_mkCharLenCE(out, (int) size, CE_NATIVE);
}

SEXP floor_paste_collapse(SEXP x, SEXP sep) {
  GetRNGstate();
  SEXP c = STRING_ELT(sep, 0);
  SEXP out = PROTECT(Rf_ScalarString(join(x, CHAR(c), LENGTH(c))));
  PutRNGstate();
  UNPROTECT(1);
  return out;
}

SEXP floor_paste_collapse_list(SEXP x, SEXP sep) {
  GetRNGstate();
  SEXP c = STRING_ELT(sep, 0);
  R_xlen_t n = XLENGTH(x);
  const SEXP *e = elements(x);
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n));
  for (R_xlen_t i = 0; i < n; i++) {
    if (i + AHEAD < n) __builtin_prefetch(e[i + AHEAD]);
    SET_STRING_ELT(out, i, join(e[i], CHAR(c), LENGTH(c)));
  }
  PutRNGstate();
  UNPROTECT(1);
  return out;
}

/* ---- interleaving ---- */

static SEXP na_answer(void) { return Rf_ScalarString(NA_STRING); }

static SEXP interleave(SEXP x, SEXP y) {
  R_xlen_t nx = XLENGTH(x), ny = XLENGTH(y);
  if (nx - ny > 1 || ny - nx > 1) return na_answer();
  SEXP lead = nx < ny ? y : x, trail = nx < ny ? x : y;
  R_xlen_t nl = nx < ny ? ny : nx, nt = nx < ny ? nx : ny;
  const SEXP *l = strings(lead), *t = strings(trail);
  SEXP out = PROTECT(Rf_allocVector(STRSXP, nx + ny));
  for (R_xlen_t j = 0; j < nt; j++) {
    SET_STRING_ELT(out, 2 * j, l[j]);
    SET_STRING_ELT(out, 2 * j + 1, t[j]);
  }
  if (nl > nt) SET_STRING_ELT(out, nx + ny - 1, l[nt]);
  UNPROTECT(1);
  return out;
}

SEXP floor_interleave_strings(SEXP x, SEXP y) {
  GetRNGstate();
  SEXP out = interleave(x, y);
  PutRNGstate();
  return out;
}

SEXP floor_interleave_string_list(SEXP x, SEXP y) {
  GetRNGstate();
  R_xlen_t n = XLENGTH(x);
  const SEXP *a = elements(x), *b = elements(y);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  for (R_xlen_t i = 0; i < n; i++) {
    if (i + AHEAD < n) { __builtin_prefetch(a[i + AHEAD]); __builtin_prefetch(b[i + AHEAD]); }
    SET_VECTOR_ELT(out, i, interleave(a[i], b[i]));
  }
  PutRNGstate();
  UNPROTECT(1);
  return out;
}

/* ---- interleave correction ---- */

static int spells(const char *t, size_t tn, SEXP lead, SEXP trail) {
  R_xlen_t nl = XLENGTH(lead), nt = XLENGTH(trail);
  const SEXP *l = strings(lead), *r = strings(trail);
  size_t pos = 0;
  for (R_xlen_t j = 0; j < nl; j++) {
    for (int side = 0; side < 2; side++) {
      if (side == 1 && j >= nt) break;
      SEXP p = side == 0 ? l[j] : r[j];
      size_t k = LENGTH(p);
      if (k > tn - pos || memcmp(t + pos, CHAR(p), k) != 0) return 0;
      pos += k;
    }
  }
  return pos == tn;
}

static SEXP correct(SEXP target, SEXP x, SEXP y) {
  R_xlen_t nx = XLENGTH(x), ny = XLENGTH(y);
  if (nx == 0) return y;
  if (ny == 0) return x;
  if (nx - ny > 1 || ny - nx > 1) return na_answer();
  const char *t = CHAR(target);
  size_t tn = LENGTH(target);
  if (spells(t, tn, nx < ny ? y : x, nx < ny ? x : y)) return interleave(x, y);
  if (nx == ny && spells(t, tn, y, x)) return interleave(y, x);
  return na_answer();
}

SEXP floor_correct_interleave(SEXP target, SEXP x, SEXP y) {
  GetRNGstate();
  SEXP out = correct(STRING_ELT(target, 0), x, y);
  PutRNGstate();
  return out;
}

SEXP floor_correct_interleave_list(SEXP targets, SEXP x, SEXP y) {
  GetRNGstate();
  R_xlen_t n = XLENGTH(targets);
  const SEXP *t = strings(targets), *a = elements(x), *b = elements(y);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  for (R_xlen_t i = 0; i < n; i++) {
    if (i + AHEAD < n) { __builtin_prefetch(a[i + AHEAD]); __builtin_prefetch(b[i + AHEAD]); }
    SET_VECTOR_ELT(out, i, correct(t[i], a[i], b[i]));
  }
  PutRNGstate();
  UNPROTECT(1);
  return out;
}

/* ---- n-th element ---- */

static R_xlen_t nth_index(R_xlen_t m, int n) {
  R_xlen_t k = n >= 0 ? n : m + n + 1;
  return (k >= 1 && k <= m) ? k - 1 : -1;
}

SEXP floor_nth_elem_num(SEXP x, SEXP n_) {
  GetRNGstate();
  int n = Rf_asInteger(n_);
  R_xlen_t len = XLENGTH(x);
  const SEXP *e = elements(x);
  SEXP out = PROTECT(Rf_allocVector(REALSXP, len));
  double *v = REAL(out);
  for (R_xlen_t i = 0; i < len; i++) {
    if (i + AHEAD < len) __builtin_prefetch(e[i + AHEAD]);
    R_xlen_t j = nth_index(XLENGTH(e[i]), n);
    v[i] = j < 0 ? NA_REAL : REAL_RO(e[i])[j];
  }
  PutRNGstate();
  UNPROTECT(1);
  return out;
}

SEXP floor_nth_elem_chr(SEXP x, SEXP n_) {
  GetRNGstate();
  int n = Rf_asInteger(n_);
  R_xlen_t len = XLENGTH(x);
  const SEXP *e = elements(x);
  SEXP out = PROTECT(Rf_allocVector(STRSXP, len));
  for (R_xlen_t i = 0; i < len; i++) {
    if (i + AHEAD < len) __builtin_prefetch(e[i + AHEAD]);
    R_xlen_t j = nth_index(XLENGTH(e[i]), n);
    SET_STRING_ELT(out, i, j < 0 ? NA_STRING : STRING_PTR_RO(e[i])[j]);
  }
  PutRNGstate();
  UNPROTECT(1);
  return out;
}

/* ---- empty-string removal ---- */

static SEXP remove_empties(SEXP x) {
  R_xlen_t n = XLENGTH(x), empties = 0;
  const SEXP *s = strings(x);
  for (R_xlen_t j = 0; j < n; j++) {
    if (j + AHEAD < n) __builtin_prefetch(s[j + AHEAD]);
    empties += s[j] == R_BlankString || LENGTH(s[j]) == 0;
  }
  if (empties == 0) return x;
  SEXP names = Rf_getAttrib(x, R_NamesSymbol);
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n - empties));
  SEXP out_names = PROTECT(names == R_NilValue ? R_NilValue : Rf_allocVector(STRSXP, n - empties));
  for (R_xlen_t j = 0, k = 0; j < n; j++) {
    if (j + AHEAD < n) __builtin_prefetch(s[j + AHEAD]);
    if (s[j] == R_BlankString || LENGTH(s[j]) == 0) continue;
    SET_STRING_ELT(out, k, s[j]);
    if (names != R_NilValue) SET_STRING_ELT(out_names, k, STRING_ELT(names, j));
    k++;
  }
  if (names != R_NilValue) Rf_setAttrib(out, R_NamesSymbol, out_names);
  UNPROTECT(2);
  return out;
}

SEXP floor_remove_empty_strings(SEXP x) {
  GetRNGstate();
  R_xlen_t n = XLENGTH(x);
  const SEXP *e = elements(x);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  SHALLOW_DUPLICATE_ATTRIB(out, x);
  for (R_xlen_t i = 0; i < n; i++) {
    if (i + AHEAD < n) __builtin_prefetch(e[i + AHEAD]);
    SET_VECTOR_ELT(out, i, remove_empties(e[i]));
  }
  PutRNGstate();
  UNPROTECT(1);
  return out;
}
