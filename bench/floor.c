/* The C floors: for each tarnbeck routine, the least work its job needs when
 * written against R's API alone, for the inputs bench/run.R gives (character
 * vectors, lists of them, lists of double vectors; NA strings; unmarked text
 * where it is joined, any encoding mark where strings only pass through).
 * Each read of a string (its length and bytes) happens once; list elements,
 * and where it pays the strings they hold, are asked for a few positions
 * ahead, since at 10^5 elements and more every one is a cache miss. Every
 * routine runs inside Rcpp's random-number scope, entered and left through
 * the entry points the Rcpp package registers, as every tarnbeck routine
 * does. Inputs of other types are refused with an error rather than
 * converted: the benchmark gives none. */
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* A hint only: any address is harmless, so the layout of R's headers (the
 * data of a vector follows its header) may be assumed here. */
#ifdef FLOOR_NO_AHEAD
#define AHEAD(p) ((void) 0)
#else
#define AHEAD(p) __builtin_prefetch((const void *) (p))
#endif
#define AHEAD2(p)                                                                                          \
  do {                                                                                                     \
    AHEAD(p);                                                                                              \
    AHEAD((const char *) (p) + 64);                                                                        \
  } while (0)

/* How many positions ahead list elements are asked for; the strings of an
 * element (in lists of LONG elements or more) half as far ahead, once its
 * header has arrived. */
#ifndef FAR
#define FAR 16
#endif
#ifndef NEAR
#define NEAR 8
#endif
/* Along one long character vector, whose loop does less per string, the
 * strings are asked for further ahead. */
#ifndef VFAR
#define VFAR 32
#endif
/* Lists (and vectors) from this length up have the strings they hold asked
 * for ahead: in shorter ones they are mostly in the caches already, and
 * asking costs more than it saves. */
#ifndef LONG
#define LONG (1 << 16)
#endif

/* ---- Rcpp's random-number scope, its entry points looked up once ---- */

typedef unsigned long (*scope_fn)(void);
static scope_fn enter_fn, exit_fn;

static void enter(void) {
  if (!enter_fn) {
    enter_fn = (scope_fn) R_GetCCallable("Rcpp", "enterRNGScope");
    exit_fn = (scope_fn) R_GetCCallable("Rcpp", "exitRNGScope");
  }
  enter_fn();
}
static void leave(void) { exit_fn(); }

static void refuse(const char *what) {
  leave();
  Rf_error("the floor takes %s only", what);
}

/* ---- Text of a string: NA reads as "NA" ---- */

static inline const char *text(SEXP s, R_xlen_t *len) {
  if (s == NA_STRING) {
    *len = 2;
    return "NA";
  }
  *len = LENGTH(s);
  return CHAR(s);
}

/* The join buffer, kept across calls so that a call allocates nothing but
 * its R string once the buffer has grown to the largest join. */
static char *buf;
static size_t cap;

static inline char *room(size_t used, size_t more) {
  if (used + more > cap) {
    size_t want = cap ? cap : 256;
    while (want < used + more) want *= 2;
    char *b = realloc(buf, want);
    if (!b) {
      leave();
      Rf_error("out of memory");
    }
    buf = b;
    cap = want;
  }
  return buf + used;
}

/* Joins the strings of `v` (n > 0) with `sep` into buf; returns the length.
 * Text marked as UTF-8, Latin-1 or bytes is refused: the benchmark joins
 * none, and tarnbeck's rule for marking joins of such text is not the
 * floor's business. */
static size_t join(const SEXP *v, R_xlen_t n, const char *sep, size_t seplen) {
  R_xlen_t len;
  int marked = Rf_getCharCE(v[0]) != CE_NATIVE;
  const char *p = text(v[0], &len);
  memcpy(room(0, len), p, len);
  size_t used = len;
  for (R_xlen_t i = 1; i < n; i++) {
    if (i + VFAR < n) AHEAD(v[i + VFAR]);
    marked |= Rf_getCharCE(v[i]) != CE_NATIVE;
    p = text(v[i], &len);
    char *d = room(used, seplen + len);
    memcpy(d, sep, seplen);
    memcpy(d + seplen, p, len);
    used += seplen + len;
  }
  if (marked) refuse("unmarked text in joins");
  return used;
}

static SEXP joined(size_t len) {
  if (len > INT32_MAX) {
    leave();
    Rf_error("joined string longer than 2^31-1 bytes");
  }
  return Rf_mkCharLenCE(buf, (int) len, CE_NATIVE);
}

static const char *separator(SEXP sep, R_xlen_t *len) {
  if (TYPEOF(sep) != STRSXP || XLENGTH(sep) != 1) refuse("a single string as separator");
  if (Rf_getCharCE(STRING_ELT(sep, 0)) != CE_NATIVE) refuse("an unmarked separator");
  return text(STRING_ELT(sep, 0), len);
}

/* ---- paste_collapse() ---- */

SEXP floor_paste_collapse(SEXP x, SEXP sep) {
  enter();
  R_xlen_t seplen;
  const char *s = separator(sep, &seplen);
  if (TYPEOF(x) != STRSXP) refuse("a character vector");
  R_xlen_t n = XLENGTH(x);
  size_t len = n ? join(STRING_PTR_RO(x), n, s, seplen) : 0;
  SEXP out = PROTECT(Rf_allocVector(STRSXP, 1));
  SET_STRING_ELT(out, 0, n ? joined(len) : R_BlankString);
  UNPROTECT(1);
  leave();
  return out;
}

/* ---- paste_collapse_list() ---- */

/* In a walk over the list elements e[0..n), asks for the element FAR places
 * on and, in a long list (deep), the strings of the one NEAR places on. */
static inline void ahead_of_list(const SEXP *e, R_xlen_t i, R_xlen_t n, int deep) {
  if (i + FAR < n) AHEAD2(e[i + FAR]);
  if (deep && i + NEAR < n) {
    SEXP a = e[i + NEAR];
    if (TYPEOF(a) == STRSXP) {
      const SEXP *p = STRING_PTR_RO(a);
      for (R_xlen_t k = 0, m = XLENGTH(a); k < m; k++) AHEAD(p[k]);
    }
  }
}

SEXP floor_paste_collapse_list(SEXP l, SEXP sep) {
  enter();
  R_xlen_t seplen;
  const char *s = separator(sep, &seplen);
  if (TYPEOF(l) != VECSXP) refuse("a list");
  R_xlen_t n = XLENGTH(l);
  const SEXP *e = (const SEXP *) DATAPTR_RO(l);
  int deep = n >= LONG;
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n));
  for (R_xlen_t i = 0; i < n; i++) {
    ahead_of_list(e, i, n, deep);
    SEXP v = e[i];
    if (TYPEOF(v) != STRSXP) {
      UNPROTECT(1);
      refuse("lists of character vectors");
    }
    R_xlen_t m = XLENGTH(v);
    const SEXP *p = STRING_PTR_RO(v);
    SEXP r;
    if (m == 0) {
      r = R_BlankString;
    } else if (m == 1 && p[0] != NA_STRING && Rf_getCharCE(p[0]) == CE_NATIVE) {
      /* Joining one unmarked string would look up the very same string in
       * R's cache of strings. */
      r = p[0];
    } else {
      r = joined(join(p, m, s, seplen));
    }
    SET_STRING_ELT(out, i, r);
  }
  UNPROTECT(1);
  leave();
  return out;
}

/* ---- interleave_strings() ---- */

/* lead[0], trail[0], lead[1], ... into a new vector; nl is nt or nt + 1. */
static SEXP interleave(const SEXP *lead, R_xlen_t nl, const SEXP *trail, R_xlen_t nt) {
  SEXP out = Rf_allocVector(STRSXP, nl + nt);
  R_xlen_t k = 0;
  /* A store reads the string's header: ask for it ahead in long vectors. */
  if (nt >= LONG)
    for (; k + VFAR < nt; k++) {
      AHEAD(lead[k + VFAR]);
      AHEAD(trail[k + VFAR]);
      SET_STRING_ELT(out, 2 * k, lead[k]);
      SET_STRING_ELT(out, 2 * k + 1, trail[k]);
    }
  for (; k < nt; k++) {
    SET_STRING_ELT(out, 2 * k, lead[k]);
    SET_STRING_ELT(out, 2 * k + 1, trail[k]);
  }
  if (nl > nt) SET_STRING_ELT(out, 2 * k, lead[k]);
  return out;
}

static SEXP na_answer(void) {
  SEXP out = Rf_allocVector(STRSXP, 1);
  SET_STRING_ELT(out, 0, NA_STRING);
  return out;
}

static SEXP interleave_pair(SEXP x, SEXP y) {
  R_xlen_t nx = XLENGTH(x), ny = XLENGTH(y);
  /* With nothing to interleave the other vector is the answer, when it
   * carries no attributes: no copy needed, R copies before any change. */
  if (nx == 0 && ny <= 1 && ATTRIB(y) == R_NilValue) return y;
  if (ny == 0 && nx <= 1 && ATTRIB(x) == R_NilValue) return x;
  if (nx >= ny) {
    if (nx - ny > 1) return NULL;
    return interleave(STRING_PTR_RO(x), nx, STRING_PTR_RO(y), ny);
  }
  if (ny - nx > 1) return NULL;
  return interleave(STRING_PTR_RO(y), ny, STRING_PTR_RO(x), nx);
}

SEXP floor_interleave_strings(SEXP x, SEXP y) {
  enter();
  if (TYPEOF(x) != STRSXP || TYPEOF(y) != STRSXP) refuse("character vectors");
  SEXP out = interleave_pair(x, y);
  if (!out) out = na_answer();
  leave();
  return out;
}

/* ---- interleave_string_list() ---- */

SEXP floor_interleave_string_list(SEXP x, SEXP y) {
  enter();
  if (TYPEOF(x) != VECSXP || TYPEOF(y) != VECSXP) refuse("lists");
  R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  SEXP na = R_NilValue;
  int nprot = 1;
  if (XLENGTH(y) != n) {
    if (n) {
      na = PROTECT(na_answer());
      nprot++;
    }
    for (R_xlen_t i = 0; i < n; i++) SET_VECTOR_ELT(out, i, na);
  } else {
    const SEXP *ex = (const SEXP *) DATAPTR_RO(x), *ey = (const SEXP *) DATAPTR_RO(y);
    for (R_xlen_t i = 0; i < n; i++) {
      if (i + FAR < n) {
        AHEAD2(ex[i + FAR]);
        AHEAD2(ey[i + FAR]);
      }
      SEXP a = ex[i], b = ey[i];
      if (TYPEOF(a) != STRSXP || TYPEOF(b) != STRSXP) {
        UNPROTECT(nprot);
        refuse("lists of character vectors");
      }
      SEXP r = interleave_pair(a, b);
      if (!r) {
        if (na == R_NilValue) {
          na = PROTECT(na_answer());
          nprot++;
        }
        r = na;
      }
      SET_VECTOR_ELT(out, i, r);
    }
  }
  UNPROTECT(nprot);
  leave();
  return out;
}

/* ---- correct_interleave() ---- */

/* Whether lead[0], trail[0], lead[1], ... joined spell t, compared in place
 * piece by piece, stopping at the first difference. */
static int spells(const char *t, R_xlen_t tl, const SEXP *lead, R_xlen_t nl, const SEXP *trail,
                  R_xlen_t nt) {
  R_xlen_t at = 0, len;
  const char *p;
  for (R_xlen_t k = 0; k < nt; k++) {
    if (k + VFAR < nt) {
      AHEAD(lead[k + VFAR]);
      AHEAD(trail[k + VFAR]);
    }
    p = text(lead[k], &len);
    if (len > tl - at || memcmp(t + at, p, len)) return 0;
    at += len;
    p = text(trail[k], &len);
    if (len > tl - at || memcmp(t + at, p, len)) return 0;
    at += len;
  }
  if (nl > nt) {
    p = text(lead[nt], &len);
    if (len > tl - at || memcmp(t + at, p, len)) return 0;
    at += len;
  }
  return at == tl;
}

/* The answer for one target: x or y themselves when the other is empty, the
 * order that spells the target, or NULL for the NA answer. */
static SEXP correct(SEXP target, SEXP x, SEXP y) {
  R_xlen_t nx = XLENGTH(x), ny = XLENGTH(y);
  if (nx == 0) return y;
  if (ny == 0) return x;
  R_xlen_t d = nx - ny;
  if (d > 1 || d < -1) return NULL;
  R_xlen_t tl;
  const char *t = text(target, &tl);
  const SEXP *px = STRING_PTR_RO(x), *py = STRING_PTR_RO(y);
  if (d >= 0) {
    if (spells(t, tl, px, nx, py, ny)) return interleave(px, nx, py, ny);
    if (d == 0 && spells(t, tl, py, ny, px, nx)) return interleave(py, ny, px, nx);
    return NULL;
  }
  if (spells(t, tl, py, ny, px, nx)) return interleave(py, ny, px, nx);
  return NULL;
}

SEXP floor_correct_interleave(SEXP target, SEXP x, SEXP y) {
  enter();
  if (TYPEOF(target) != STRSXP || XLENGTH(target) != 1) refuse("a single string as target");
  if (TYPEOF(x) != STRSXP || TYPEOF(y) != STRSXP) refuse("character vectors");
  SEXP out = correct(STRING_ELT(target, 0), x, y);
  if (!out) out = na_answer();
  leave();
  return out;
}

/* ---- correct_interleave_list() ---- */

SEXP floor_correct_interleave_list(SEXP targets, SEXP x, SEXP y) {
  enter();
  if (TYPEOF(targets) != STRSXP) refuse("a character vector of targets");
  if (TYPEOF(x) != VECSXP || TYPEOF(y) != VECSXP) refuse("lists");
  R_xlen_t n = XLENGTH(targets);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  SEXP na = R_NilValue;
  int nprot = 1;
  if (XLENGTH(x) != n || XLENGTH(y) != n) {
    if (n) {
      na = PROTECT(na_answer());
      nprot++;
    }
    for (R_xlen_t i = 0; i < n; i++) SET_VECTOR_ELT(out, i, na);
  } else {
    const SEXP *pt = STRING_PTR_RO(targets);
    const SEXP *ex = (const SEXP *) DATAPTR_RO(x), *ey = (const SEXP *) DATAPTR_RO(y);
    int deep = n >= LONG;
    for (R_xlen_t i = 0; i < n; i++) {
      if (i + FAR < n) {
        AHEAD2(ex[i + FAR]);
        AHEAD2(ey[i + FAR]);
        AHEAD(pt[i + FAR]);
      }
      if (deep && i + NEAR < n) {
        /* The first pieces of both orders, and the target's bytes. */
        SEXP a = ex[i + NEAR], b = ey[i + NEAR];
        if (TYPEOF(a) == STRSXP && XLENGTH(a)) AHEAD(STRING_PTR_RO(a)[0]);
        if (TYPEOF(b) == STRSXP && XLENGTH(b)) AHEAD(STRING_PTR_RO(b)[0]);
        AHEAD((const char *) pt[i + NEAR] + 64);
      }
      SEXP a = ex[i], b = ey[i];
      if (TYPEOF(a) != STRSXP || TYPEOF(b) != STRSXP) {
        UNPROTECT(nprot);
        refuse("lists of character vectors");
      }
      SEXP r = correct(pt[i], a, b);
      if (!r) {
        if (na == R_NilValue) {
          na = PROTECT(na_answer());
          nprot++;
        }
        r = na;
      }
      SET_VECTOR_ELT(out, i, r);
    }
  }
  UNPROTECT(nprot);
  leave();
  return out;
}

/* ---- nth_elem_num(), nth_elem_chr() ---- */

static int position(SEXP n) {
  if (TYPEOF(n) != INTSXP || XLENGTH(n) != 1) refuse("an integer position");
  return INTEGER(n)[0];
}

/* The 0-based index of position k in a vector of m, or -1. */
static inline R_xlen_t index_of(int k, R_xlen_t m) {
  R_xlen_t j = k >= 0 ? (R_xlen_t) k : m + k + 1;
  return j >= 1 && j <= m ? j - 1 : -1;
}

SEXP floor_nth_elem_num(SEXP l, SEXP n) {
  enter();
  int k = position(n);
  if (TYPEOF(l) != VECSXP) refuse("a list");
  R_xlen_t len = XLENGTH(l);
  const SEXP *e = (const SEXP *) DATAPTR_RO(l);
  SEXP out = Rf_allocVector(REALSXP, len);
  double *o = REAL(out);
  for (R_xlen_t i = 0; i < len; i++) {
    if (i + FAR < len) AHEAD2(e[i + FAR]);
    SEXP v = e[i];
    if (TYPEOF(v) != REALSXP) refuse("lists of double vectors");
    R_xlen_t j = index_of(k, XLENGTH(v));
    o[i] = j < 0 ? NA_REAL : REAL_RO(v)[j];
  }
  leave();
  return out;
}

SEXP floor_nth_elem_chr(SEXP l, SEXP n) {
  enter();
  int k = position(n);
  if (TYPEOF(l) != VECSXP) refuse("a list");
  R_xlen_t len = XLENGTH(l);
  const SEXP *e = (const SEXP *) DATAPTR_RO(l);
  int deep = len >= LONG;
  SEXP out = PROTECT(Rf_allocVector(STRSXP, len));
  for (R_xlen_t i = 0; i < len; i++) {
    if (i + FAR < len) AHEAD2(e[i + FAR]);
    if (deep && i + NEAR < len) {
      /* The string to be stored: the store touches it. */
      SEXP a = e[i + NEAR];
      if (TYPEOF(a) == STRSXP) {
        R_xlen_t j = index_of(k, XLENGTH(a));
        if (j >= 0) AHEAD(STRING_PTR_RO(a)[j]);
      }
    }
    SEXP v = e[i];
    if (TYPEOF(v) != STRSXP) {
      UNPROTECT(1);
      refuse("lists of character vectors");
    }
    R_xlen_t j = index_of(k, XLENGTH(v));
    SET_STRING_ELT(out, i, j < 0 ? NA_STRING : STRING_PTR_RO(v)[j]);
  }
  UNPROTECT(1);
  leave();
  return out;
}

/* ---- remove_empty_strings() ---- */

/* The strings kept from a vector that has an empty string, kept across
 * calls. */
static SEXP *kept;
static R_xlen_t kept_cap;

/* Every empty string is R's one cached blank string; the bytes of the others
 * are still read, so that the test stays the first byte's. */
static inline int nonempty(SEXP s) { return s != R_BlankString && CHAR(s)[0]; }

static SEXP without_empties(SEXP v) {
  R_xlen_t m = XLENGTH(v);
  const SEXP *p = STRING_PTR_RO(v);
  R_xlen_t first = 0;
  while (first < m && nonempty(p[first])) first++;
  if (first == m) return v;
  if (m > kept_cap) {
    R_xlen_t want = kept_cap ? kept_cap : 64;
    while (want < m) want *= 2;
    SEXP *b = realloc(kept, want * sizeof *b);
    if (!b) return NULL;
    kept = b;
    kept_cap = want;
  }
  R_xlen_t nk = 0;
  int far = m >= LONG;
  /* Branch-free, since which strings are empty is random: the strings that
   * are not R's blank first, then the first byte of each of them. */
  for (R_xlen_t j = first + 1; j < m; j++) {
    if (far && j + VFAR < m) AHEAD(p[j + VFAR]);
    SEXP s = p[j];
    kept[nk] = s;
    nk += s != R_BlankString;
  }
  R_xlen_t w = 0;
  for (R_xlen_t j = 0; j < nk; j++) {
    SEXP s = kept[j];
    kept[w] = s;
    w += CHAR(s)[0] != 0;
  }
  nk = w;
  R_xlen_t total = first + nk;
  SEXP out = PROTECT(Rf_allocVector(STRSXP, total));
  for (R_xlen_t j = 0; j < first; j++) SET_STRING_ELT(out, j, p[j]);
  for (R_xlen_t j = 0; j < nk; j++) SET_STRING_ELT(out, first + j, kept[j]);
  SEXP names = ATTRIB(v) == R_NilValue ? R_NilValue : Rf_getAttrib(v, R_NamesSymbol);
  if (names != R_NilValue) {
    const SEXP *q = STRING_PTR_RO(names);
    SEXP nm = PROTECT(Rf_allocVector(STRSXP, total));
    for (R_xlen_t j = 0, at = 0; j < m; j++)
      if (nonempty(p[j])) SET_STRING_ELT(nm, at++, q[j]);
    Rf_setAttrib(out, R_NamesSymbol, nm);
    UNPROTECT(1);
  }
  UNPROTECT(1);
  return out;
}

SEXP floor_remove_empty_strings(SEXP l) {
  enter();
  if (TYPEOF(l) != VECSXP) refuse("a list");
  R_xlen_t n = XLENGTH(l);
  const SEXP *e = (const SEXP *) DATAPTR_RO(l);
  int deep = n >= LONG;
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  SHALLOW_DUPLICATE_ATTRIB(out, l);
  for (R_xlen_t i = 0; i < n; i++) {
    ahead_of_list(e, i, n, deep);
    SEXP v = e[i];
    if (TYPEOF(v) != STRSXP) {
      UNPROTECT(1);
      refuse("lists of character vectors");
    }
    SEXP r = without_empties(v);
    if (!r) {
      UNPROTECT(1);
      leave();
      Rf_error("out of memory");
    }
    SET_VECTOR_ELT(out, i, r);
  }
  UNPROTECT(1);
  leave();
  return out;
}
