# The routines against plain R versions, on random input long enough that R
# allocates every vector on its own (so that memory checkers see past its end).

test_that("collapsing agrees with paste()", {
  local_seed(101)
  x <- random_strings(500)
  for (sep in c("", "-", "<=>")) {
    expect_identical(paste_collapse(x, sep), ref_collapse(x, sep), label = paste("joined with", deparse(sep)))
  }
  l <- random_list(200)
  expect_identical(paste_collapse_list(l, "--"), vapply(l, ref_collapse, "", sep = "--"))
})

test_that("interleaving agrees with index assignment", {
  local_seed(102)
  for (d in -2:2) {
    x <- random_strings(300)
    y <- random_strings(300 + d)
    expect_identical(interleave_strings(x, y), ref_interleave(x, y), label = paste("lengths apart by", d))
  }
  x <- random_list(200)
  y <- lapply(x, function(v) random_strings(max(0, length(v) + sample(-2:2, 1))))
  expect_identical(interleave_string_list(x, y), Map(ref_interleave, x, y, USE.NAMES = FALSE))
})

test_that("interleave correction agrees with joining both orders", {
  local_seed(103)
  x <- random_list(300, max_len = 30, max = 2, na = 0.02)
  y <- lapply(x, function(v) random_strings(max(0, length(v) + sample(-1:1, 1)), max = 2, na = 0.02))
  # Targets spelt by the first order, the second order, or neither.
  targets <- vapply(seq_along(x), function(i) {
    switch(sample(3, 1),
      ref_collapse(ref_interleave(x[[i]], y[[i]]), ""),
      ref_collapse(ref_interleave(y[[i]], x[[i]]), ""),
      random_strings(1, max = 10)
    )
  }, "")
  expected <- Map(ref_correct, targets, x, y, USE.NAMES = FALSE)
  expect_identical(correct_interleave_list(targets, x, y), expected)
  for (i in 1:50) {
    expect_identical(correct_interleave(targets[[i]], x[[i]], y[[i]]), expected[[i]], label = paste("case", i))
  }
})

test_that("n-th element extraction agrees with [[", {
  local_seed(104)
  chr <- random_list(300)
  num <- lapply(lengths(chr), function(k) c(NA, NaN, runif(max(0, k - 2)))[seq_len(k)])
  for (n in c(1, 2, 17, 40, 41, -1, -17, -40, -41, 0, NA)) {
    label <- paste("position", n)
    expect_identical(nth_elem_chr(chr, n), vapply(chr, ref_nth, "", n = n, na = NA_character_), label = label)
    out <- nth_elem_num(num, n)
    expected <- vapply(num, ref_nth, 0, n = n, na = NA_real_)
    expect_identical(out, expected, label = label)
    expect_identical(is.nan(out), is.nan(expected), label = label)
  }
})

test_that("empty-string removal agrees with subsetting", {
  local_seed(105)
  l <- random_list(300, max = 2, na = 0.1)
  l[1:50] <- lapply(l[1:50], function(v) setNames(v, sprintf("n%d", seq_along(v))))
  expect_identical(remove_empty_strings(l), lapply(l, function(v) v[is.na(v) | nzchar(v)]))
})
