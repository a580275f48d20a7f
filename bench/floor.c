/* Floors: for each of tarnbeck's results, the least work a native routine
 * written straight against R's API needs for the benchmark's inputs. One
 * read of each input string (its length and bytes, its mark where the
 * result depends on it), one type check per list element, list elements
 * asked for AHEAD positions before they are reached, one NA answer per list
 * call shared by every position that gives it, every store through
 * SET_STRING_ELT/SET_VECTOR_ELT, and the random-number scope that every
 * tarnbeck routine enters (as every Rcpp routine does). Asking for the
 * strings of the elements a few positions ahead as well was tried and
 * left out: on 1,000 to 100,000 pairs it saved nothing measurable. What a floor
 * does not handle (marked text in a join, elements that are not character
 * or double vectors) it refuses with an error, so that it is right wherever
 * it answers; bench/run.R checks each answer identical() to tarnbeck's. */
#include <R.h>
#include <Rinternals.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#define AHEAD 16

static const SEXP *strings(SEXP x) { return STRING_PTR_RO(x); }
static const SEXP *elements(SEXP x) { return (const SEXP *) DATAPTR_RO(x); }

static void need(SEXP x, SEXPTYPE type) {
  if (TYPEOF(x) != type) Rf_error("floor: unexpected input");
}

/* A vector's header and the cache line after it, where its first elements
 * are. */
static void prefetch_vector(SEXP x) {
  __builtin_prefetch(x);
  __builtin_prefetch((const char *) x + 64);
}

/* A buffer for joined text, grown by doubling, kept across calls. */
static char *buf = NULL;
static size_t buf_size = 0;

static void grow(size_t n) {
  size_t size = buf_size ? buf_size : 4096;
  while (size < n) size *= 2;
  char *more = realloc(buf, size);
  if (more == NULL) Rf_error("floor: out of memory");
  buf = more;
  buf_size = size;
}

/* One read of each string: its length, mark and bytes, copied at once. A
 * vector of one string joins to that string. */
static SEXP join(SEXP x, const char *sep, size_t sep_n) {
  need(x, STRSXP);
  R_xlen_t n = XLENGTH(x);
  const SEXP *s = strings(x);
  if (n == 1 && s[0] != NA_STRING && Rf_getCharCE(s[0]) == CE_NATIVE) return s[0];
  size_t used = 0;
  for (R_xlen_t i = 0; i < n; i++) {
    if (i + AHEAD < n) __builtin_prefetch(s[i + AHEAD]);
    size_t k = LENGTH(s[i]);
    if (Rf_getCharCE(s[i]) != CE_NATIVE) Rf_error("floor: marked text");
    size_t add = (i > 0 ? sep_n : 0) + k;
    if (used + add > buf_size) grow(used + add);
    if (i > 0) { memcpy(buf + used, sep, sep_n); used += sep_n; }
    memcpy(buf + used, CHAR(s[i]), k);
    used += k;
  }
  if (used > INT_MAX) Rf_error("floor: too long");
  return Rf_mkCharLenCE(buf ? buf : "", (int) used, CE_NATIVE);
}

static SEXP plain_sep(SEXP sep) {
  SEXP c = STRING_ELT(sep, 0);
  if (Rf_getCharCE(c) != CE_NATIVE) Rf_error("floor: marked separator");
  return c;
}

SEXP floor_paste_collapse(SEXP x, SEXP sep) {
  GetRNGstate();
  SEXP c = plain_sep(sep);
  SEXP out = PROTECT(Rf_ScalarString(join(x, CHAR(c), LENGTH(c))));
  PutRNGstate();
  UNPROTECT(1);
  return out;
}

SEXP floor_paste_collapse_list(SEXP x, SEXP sep) {
  GetRNGstate();
  SEXP c = plain_sep(sep);
  R_xlen_t n = XLENGTH(x);
  const SEXP *e = elements(x);
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n));
  for (R_xlen_t i = 0; i < n; i++) {
    if (i + AHEAD < n) prefetch_vector(e[i + AHEAD]);
    SET_STRING_ELT(out, i, join(e[i], CHAR(c), LENGTH(c)));
  }
  PutRNGstate();
  UNPROTECT(1);
  return out;
}

/* ---- interleaving ---- */

/* The NA answer. The list walks make one per call and share it among the
 * positions that give it (R copies a shared object before it changes it);
 * `na` is that one, or R_NilValue for a new one. */
static SEXP na_answer(SEXP na) { return na != R_NilValue ? na : Rf_ScalarString(NA_STRING); }

static SEXP interleave(SEXP x, SEXP y, SEXP na) {
  need(x, STRSXP);
  need(y, STRSXP);
  R_xlen_t nx = XLENGTH(x), ny = XLENGTH(y);
  if (nx - ny > 1 || ny - nx > 1) return na_answer(na);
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
  SEXP out = interleave(x, y, R_NilValue);
  PutRNGstate();
  return out;
}

SEXP floor_interleave_string_list(SEXP x, SEXP y) {
  GetRNGstate();
  R_xlen_t n = XLENGTH(x);
  const SEXP *a = elements(x), *b = elements(y);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  SEXP na = PROTECT(Rf_ScalarString(NA_STRING));
  for (R_xlen_t i = 0; i < n; i++) {
    if (i + AHEAD < n) { prefetch_vector(a[i + AHEAD]); prefetch_vector(b[i + AHEAD]); }
    SET_VECTOR_ELT(out, i, interleave(a[i], b[i], na));
  }
  PutRNGstate();
  UNPROTECT(2);
  return out;
}

/* ---- interleave correction ---- */

/* Whether lead[0] trail[0] lead[1] ... spells the target: each piece's
 * length and bytes read once, compared where they fall. */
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

static SEXP correct(SEXP target, SEXP x, SEXP y, SEXP na) {
  need(x, STRSXP);
  need(y, STRSXP);
  R_xlen_t nx = XLENGTH(x), ny = XLENGTH(y);
  if (nx == 0) return y;
  if (ny == 0) return x;
  if (nx - ny > 1 || ny - nx > 1) return na_answer(na);
  const char *t = CHAR(target);
  size_t tn = LENGTH(target);
  if (spells(t, tn, nx < ny ? y : x, nx < ny ? x : y)) return interleave(x, y, na);
  if (nx == ny && spells(t, tn, y, x)) return interleave(y, x, na);
  return na_answer(na);
}

SEXP floor_correct_interleave(SEXP target, SEXP x, SEXP y) {
  GetRNGstate();
  SEXP out = correct(STRING_ELT(target, 0), x, y, R_NilValue);
  PutRNGstate();
  return out;
}

SEXP floor_correct_interleave_list(SEXP targets, SEXP x, SEXP y) {
  GetRNGstate();
  R_xlen_t n = XLENGTH(targets);
  const SEXP *t = strings(targets), *a = elements(x), *b = elements(y);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  SEXP na = PROTECT(Rf_ScalarString(NA_STRING));
  for (R_xlen_t i = 0; i < n; i++) {
    if (i + AHEAD < n) {
      prefetch_vector(a[i + AHEAD]);
      prefetch_vector(b[i + AHEAD]);
      __builtin_prefetch(t[i + AHEAD]);
    }
    SET_VECTOR_ELT(out, i, correct(t[i], a[i], b[i], na));
  }
  PutRNGstate();
  UNPROTECT(2);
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
    if (i + AHEAD < len) prefetch_vector(e[i + AHEAD]);
    need(e[i], REALSXP);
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
    if (i + AHEAD < len) prefetch_vector(e[i + AHEAD]);
    /* Storing a string touches it: on a list too long for the caches, ask
     * for the one wanted a few elements on (whose vector was asked for
     * earlier). */
    if (len > (1 << 14) && i + 8 < len && TYPEOF(e[i + 8]) == STRSXP) {
      R_xlen_t k = nth_index(XLENGTH(e[i + 8]), n);
      if (k >= 0) __builtin_prefetch(STRING_ELT(e[i + 8], k));
    }
    need(e[i], STRSXP);
    R_xlen_t j = nth_index(XLENGTH(e[i]), n);
    SET_STRING_ELT(out, i, j < 0 ? NA_STRING : STRING_ELT(e[i], j));
  }
  PutRNGstate();
  UNPROTECT(1);
  return out;
}

/* ---- empty-string removal ---- */

/* Positions of the strings kept, in a buffer grown by doubling and kept
 * across calls. */
static R_xlen_t *kept = NULL;
static R_xlen_t kept_size = 0;

/* One read of each string: up to the first empty one nothing is noted;
 * after it the positions kept are, and the result is built from them. */
static SEXP remove_empties(SEXP x) {
  need(x, STRSXP);
  R_xlen_t n = XLENGTH(x), first = n;
  const SEXP *s = strings(x);
  for (R_xlen_t j = 0; j < n; j++) {
    if (j + AHEAD < n) __builtin_prefetch(s[j + AHEAD]);
    if (s[j] == R_BlankString || LENGTH(s[j]) == 0) { first = j; break; }
  }
  if (first == n) return x;
  R_xlen_t k = 0;
  for (R_xlen_t j = first + 1; j < n; j++) {
    if (j + AHEAD < n) __builtin_prefetch(s[j + AHEAD]);
    if (s[j] == R_BlankString || LENGTH(s[j]) == 0) continue;
    if (k == kept_size) {
      R_xlen_t size = kept_size ? 2 * kept_size : 1024;
      R_xlen_t *more = realloc(kept, size * sizeof(R_xlen_t));
      if (more == NULL) Rf_error("floor: out of memory");
      kept = more;
      kept_size = size;
    }
    kept[k++] = j;
  }
  SEXP names = Rf_getAttrib(x, R_NamesSymbol);
  int named = names != R_NilValue;
  SEXP out = PROTECT(Rf_allocVector(STRSXP, first + k));
  SEXP out_names = PROTECT(named ? Rf_allocVector(STRSXP, first + k) : R_NilValue);
  for (R_xlen_t j = 0; j < first; j++) {
    SET_STRING_ELT(out, j, s[j]);
    if (named) SET_STRING_ELT(out_names, j, STRING_ELT(names, j));
  }
  for (R_xlen_t i = 0; i < k; i++) {
    SET_STRING_ELT(out, first + i, s[kept[i]]);
    if (named) SET_STRING_ELT(out_names, first + i, STRING_ELT(names, kept[i]));
  }
  if (named) Rf_setAttrib(out, R_NamesSymbol, out_names);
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
    if (i + AHEAD < n) prefetch_vector(e[i + AHEAD]);
    SET_VECTOR_ELT(out, i, remove_empties(e[i]));
  }
  PutRNGstate();
  UNPROTECT(1);
  return out;
}
