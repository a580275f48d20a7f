# What a call has made stays protected while R runs code before the call
# returns: leaving the random-number scope assigns .Random.seed, and a
# binding on it may collect garbage and allocate, reusing whatever was
# collected.

test_that("results survive a collection and new allocations while the scope is left", {
  local_seed_state()
  set.seed(1)
  seed <- .Random.seed
  junk <- NULL
  local_seed_binding(function(v) {
    if (!missing(v)) {
      seed <<- v
      gc()
      junk <<- lapply(1:1000, function(i) list(as.character(i), c(i, i), list(i), i + 0.5))
    }
    seed
  })
  cases <- list(
    list(quote(paste_collapse(c("a", "b"), "-")), "a-b"),
    list(quote(paste_collapse_list(list(c("a", "b"), 1:2), "+")), c("a+b", "1+2")),
    list(quote(interleave_strings(c("a", "b"), "c")), c("a", "c", "b")),
    list(quote(interleave_string_list(list("a"), list("b"))), list(c("a", "b"))),
    list(quote(correct_interleave("ab", "a", "b")), c("a", "b")),
    list(quote(correct_interleave_list("ab", list("a"), list("b"))), list(c("a", "b"))),
    list(quote(nth_elem_num(list(1:3, c(2.5, 3)), 2)), c(2, 3)),
    list(quote(nth_elem_chr(list(c("p", "q")), -1)), "q"),
    list(quote(remove_empty_strings(list(c(a = "x", b = "", c = "y")))), list(c(a = "x", c = "y")))
  )
  # Plain code until the binding is gone: testthat may draw random numbers.
  got <- lapply(cases, function(case) lapply(1:2, function(i) eval(case[[1]])))
  rm(".Random.seed", envir = globalenv())
  for (k in seq_along(cases)) {
    expect_identical(got[[k]], rep(list(cases[[k]][[2]]), 2), label = deparse(cases[[k]][[1]]))
  }
})
