test_that("empty strings are removed, everything else stays in order", {
  cases <- list(
    list(c("s1", "", "s2"), c("s1", "s2")),
    list(c("", "", "s1", ""), "s1"),
    list(c("", ""), character()),
    list(character(), character()),
    list(c(NA, ""), NA_character_),
    list(c(" ", "", "  "), c(" ", "  ")),
    list(c("s1", "s2"), c("s1", "s2"))
  )
  for (case in cases) {
    expect_identical(remove_empty_strings(list(case[[1]])), list(case[[2]]), label = deparse(case[[1]]))
  }
  expect_identical(remove_empty_strings(list()), list())
})

test_that("every string kept stays in place around the first empty one", {
  s <- paste0("s", 1:3000)
  # Many strings kept after the first empty one, and a long run before it,
  # take the result past any fixed room for positions.
  cases <- list(
    `empty first` = c("", s[1:5]),
    `empty last` = c(s[1:5], ""),
    `one empty after a long run` = c(s, "", s[1:3]),
    `many kept after the first empty` = c(s[1:2], "", s),
    alternating = as.vector(rbind(s, "")),
    `only empties after the first` = c(s[1:3], character(1000)),
    `NA and blanks` = c(NA, "", " ", NA, "", "")
  )
  for (name in names(cases)) {
    v <- cases[[name]]
    named <- setNames(v, paste0("n", seq_along(v)))
    expect_identical(remove_empty_strings(list(v, named)), list(v[nzchar(v)], named[nzchar(v)]), label = name)
  }
  # All in one list, longest first: nothing of one element's walk shows in
  # the next one's.
  all <- unname(cases[order(-lengths(cases))])
  expect_identical(remove_empty_strings(all), lapply(all, function(v) v[nzchar(v)]))
})

test_that("names of the strings follow them", {
  out <- remove_empty_strings(list(c(x1 = "s1", x2 = "", x3 = "s2")))
  expect_identical(out, list(c(x1 = "s1", x3 = "s2")))
  out <- remove_empty_strings(list(c(x1 = "", x2 = "")))[[1]]
  expect_identical(out, setNames(character(), character()))
  expect_identical(names(out), character())
})

test_that("an element keeps its attributes unless strings were removed", {
  m <- matrix(c("a", "b", "c", "d"), 2, dimnames = list(NULL, c("p", "q")))
  kept <- structure(c(u = "a", v = "b"), class = "mine", note = "n")
  out <- remove_empty_strings(list(m, kept))
  expect_identical(out[[1]], m)
  expect_identical(out[[2]], kept)

  m[2] <- ""
  kept[1] <- ""
  out <- remove_empty_strings(list(m, kept))
  expect_identical(out[[1]], c("a", "c", "d"))
  expect_identical(out[[2]], c(v = "b"))
})

test_that("the list keeps its length, names, class and other attributes", {
  x <- structure(list(x1 = c("", "s1"), x2 = ""), class = "bag", tag = 1:2)
  out <- remove_empty_strings(x)
  expect_identical(attributes(out), attributes(x))
  expect_identical(unclass(out)[1:2], list(x1 = "s1", x2 = character()))
})

test_that("elements are read as character vectors; the first bad one ends the call", {
  out <- remove_empty_strings(list(c(1, 2), TRUE, factor(c("", "f"))))
  expect_identical(out, list(c("1", "2"), "TRUE", "f"))
  expect_identical(remove_empty_strings(c("a", "", "b")), list("a", character(), "b"))
  bad <- list(NULL = NULL, list = list("a"), `function` = sum, environment = new.env())
  for (name in names(bad)) {
    expect_not_compatible(remove_empty_strings(list("a", "", bad[[name]])), "not compatible with STRSXP",
                          info = name)
  }
})

test_that("the input list and its elements are not modified", {
  x <- list(a = c(p = "1", q = ""), b = c("", "", "2"), c = "3")
  copy <- unserialize(serialize(x, NULL))
  out <- remove_empty_strings(x)
  expect_identical(x, copy)
  out[[1]][1] <- "changed"
  expect_identical(x, copy)
})

test_that("a long element made mostly of empty strings keeps its other strings in order", {
  n <- 1e6
  x <- character(n)
  keep <- seq(1, n, by = 10)
  x[keep] <- paste0("s", keep)
  out <- remove_empty_strings(list(x))
  expect_identical(out, list(x[keep]))
})

test_that("a data frame that loses strings comes back as the plain list of its columns", {
  df <- data.frame(id = c("a", "", "c"), v = c("x", "y", "z"))
  attr(df, "note") <- "about the frame"
  expect_identical(remove_empty_strings(df), list(id = c("a", "c"), v = c("x", "y", "z")))
  tbl <- structure(list(p = c("", "q")), class = c("tbl_df", "tbl", "data.frame"), row.names = 1:2,
                   groups = "g")
  expect_identical(remove_empty_strings(tbl), list(p = "q"))
  # An S4 class that extends data.frame has only its own name as class.
  methods::setClass("tarnbeck_frame", contains = "data.frame", where = environment())
  s4 <- methods::new("tarnbeck_frame", data.frame(id = c("a", ""), v = c("x", "y")))
  expect_identical(remove_empty_strings(s4), list(id = "a", v = c("x", "y")))
  # Other classed lists keep their class and attributes.
  classed <- structure(list(c("", "s")), class = "mine", row.names = 1L)
  expect_identical(remove_empty_strings(classed), structure(list("s"), class = "mine", row.names = 1L))
})

test_that("a list in which nothing changes comes back as it is", {
  whole <- data.frame(id = c("a", "b"), v = c("x", "y"))
  attr(whole, "note") <- "about the frame"
  expect_identical(remove_empty_strings(whole), whole)
  # Converting a column is a change; the frame stays one.
  expect_identical(remove_empty_strings(data.frame(n = 1:2)), data.frame(n = c("1", "2")))
  named <- list(a = c(p = "1"), b = character())
  expect_identical(remove_empty_strings(named), named)
})

test_that("a list in which nothing changes is the input itself, not a copy", {
  skip_if_not(capabilities("profmem"), "needs R built with memory profiling")
  # tracemem() names the object's address.
  for (x in list(list(c("a", "b"), "c"), list(), data.frame(id = c("a", "b")))) {
    address <- tracemem(x)
    expect_identical(tracemem(remove_empty_strings(x)), address, label = deparse(x))
    untracemem(x)
  }
})

test_that("a call cut short leaves no memory behind", {
  skip_if_not(identical(Sys.getenv("TARNBECK_TEST_LARGE"), "true"), "set TARNBECK_TEST_LARGE=true (needs 2 GiB)")
  skip_if_not(file.exists("/proc/self/status"), "needs /proc")
  # In a child R process: resident memory after gc(), before and after a
  # call on a vector of 40 million strings is cut short by a time limit
  # while it notes the strings it keeps, and after calls that remove
  # nothing.
  got <- in_child(c(
    "rss <- function() as.numeric(gsub('[^0-9]', '', grep('^VmRSS', readLines('/proc/self/status'), value = TRUE))) / 1024",
    "x <- list(rep(c('', 'a', 'b', 'c'), 1e7))",
    "invisible(gc()); before <- rss()",
    "setTimeLimit(elapsed = 0.1)",
    "cut <- tryCatch({ remove_empty_strings(x); FALSE }, error = function(e) TRUE)",
    "setTimeLimit()",
    "invisible(gc()); after <- rss()",
    "for (i in 1:3) remove_empty_strings(list('a'))",
    "invisible(gc()); later <- rss()",
    "give(list(cut = cut, after = after - before, later = later - before))"
  ))
  expect_type(got, "list")
  expect_true(got$cut)
  expect_lt(got$after, 32)
  expect_lt(got$later, 32)
})
