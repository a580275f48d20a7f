# Edges where a routine's answer depends on what kind of object it is given:
# classed vectors of every atomic type as nth_elem_*() elements, lists with
# classes of their own in remove_empty_strings(), and names of every kind.

test_that("nth_elem_*() read classed elements of every atomic type as R converts them", {
  # A class without methods: nth_elem_num() coerces the vector as R's
  # as.double() of its data would, nth_elem_chr() calls as.character().
  values <- list(
    logical = c(TRUE, NA, FALSE),
    integer = c(3L, NA, 5L),
    double = c(1.5, NA, -2),
    complex = c(1 + 0i, NA, 2 + 0i),
    raw = as.raw(c(1, 7, 255)),
    character = c("a", NA, "c")
  )
  for (type in names(values)) {
    v <- structure(values[[type]], class = "tarnbeck_edge")
    for (k in c(1, 2, -1, 4)) {
      label <- sprintf("a classed %s vector, position %d", type, k)
      expected_chr <- ref_nth(as.character(v), k, NA_character_)
      expect_identical(nth_elem_chr(list(v, "z"), k), c(expected_chr, ref_nth("z", k, NA_character_)), label = label)
      if (type == "character") {
        expect_not_compatible(nth_elem_num(list(v), k), "not compatible with requested type", info = label)
      } else {
        expected_num <- ref_nth(suppressWarnings(as.double(unclass(v))), k, NA_real_)
        expect_identical(nth_elem_num(list(1, v), k), c(ref_nth(1, k, NA_real_), expected_num), label = label)
      }
    }
  }
})

test_that("a complex element warns of discarded imaginary parts exactly when R's coercion does", {
  vectors <- list(
    "imaginary part before the position" = c(1 + 2i, 3, 4),
    "imaginary part after the position" = c(3, 4, 1 + 2i),
    "imaginary part at the position" = c(3, 1 + 2i, 4),
    "imaginary part beside a NaN" = c(complex(real = NaN, imaginary = 1), 2, 3),
    "NA" = c(NA, 2, 3),
    "none" = c(1 + 0i, 2, 3),
    "classed, with an imaginary part" = structure(c(1 + 2i, 3, 4), class = "tarnbeck_edge"),
    "classed, without" = structure(c(1 + 0i, 3, 4), class = "tarnbeck_edge")
  )
  catch <- function(expr) {
    warned <- NULL
    value <- withCallingHandlers(expr, warning = function(w) {
      warned <<- c(warned, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
    list(value = value, warnings = warned)
  }
  for (label in names(vectors)) {
    v <- vectors[[label]]
    for (k in c(2, 5)) {
      expected <- catch(ref_nth(as.double(unclass(v)), k, NA_real_))
      expect_identical(catch(nth_elem_num(list(v), k)), expected, label = paste(label, "at", k))
    }
  }
})

methods::setClass("tarnbeck_edge_list", contains = "list", where = environment())
methods::setClass("tarnbeck_edge_frame", contains = "data.frame", where = environment())

test_that("remove_empty_strings() keeps a list's own class unless the list is a data frame", {
  s4_list <- methods::new("tarnbeck_edge_list", list(c("a", ""), "b"))
  s3_list <- structure(list(c("a", ""), "b"), class = "tarnbeck_edge_record", note = "kept")
  # A list class that names "data.frame" only after its own.
  s3_frame <- structure(list(p = c("a", ""), q = c("b", "c")), class = c("tarnbeck_edge_tbl", "data.frame"),
                        row.names = 1:2)
  s4_frame <- methods::new("tarnbeck_edge_frame", data.frame(p = c("a", ""), q = c("b", "c")))
  cases <- list(
    "an S4 class built on a list" = list(s4_list, "keeps"),
    "an S3 class of a list" = list(s3_list, "keeps"),
    "an S3 data frame class" = list(s3_frame, "plain"),
    "an S4 class built on a data frame" = list(s4_frame, "plain")
  )
  for (label in names(cases)) {
    x <- cases[[label]][[1]]
    got <- remove_empty_strings(x)
    expect_identical(lapply(seq_along(got), function(i) got[[i]]), list("a", if (cases[[label]][[2]] == "keeps") "b" else c("b", "c")),
                     label = label)
    if (cases[[label]][[2]] == "keeps") {
      expect_identical(attributes(got), attributes(x), label = label)
      expect_identical(isS4(got), isS4(x), label = label)
    } else {
      expect_identical(attributes(got), list(names = c("p", "q")), label = label)
      expect_false(isS4(got), label = label)
    }
  }
})

test_that("names of every kind follow the strings they name, and the list keeps its own", {
  named <- function(x, nm) {
    names(x) <- nm
    x
  }
  strings <- c("p", "", "q", NA, "")
  element_names <- list(
    none = NULL,
    plain = c("a", "b", "c", "d", "e"),
    "NA among them" = c(NA, "b", "c", NA, "e"),
    "empty among them" = c("", "b", "", "d", ""),
    duplicated = c("a", "a", "b", "b", "a"),
    "marked UTF-8 and latin1" = c("\u00e9", latin1("\u00e0"), "c", "\u20ac", "e")
  )
  for (label in names(element_names)) {
    x <- named(strings, element_names[[label]])
    expect_identical(remove_empty_strings(list(x, "z")), list(ref_remove_empty(x), "z"), label = label)
  }
  list_names <- list(
    plain = c("a", "b"),
    "an NA name" = c(NA, "b"),
    "an empty name" = c("", "b")
  )
  for (label in names(list_names)) {
    x <- named(list(c("p", ""), "q"), list_names[[label]])
    expect_identical(remove_empty_strings(x), named(list("p", "q"), list_names[[label]]), label = paste("list with", label))
  }
})

test_that("names stay those the elements had when read, though R code shortens the list in place", {
  skip_if_not_installed("data.table")
  # Converting the last column drops the first: each result keeps the name
  # its element had when the walk read it.
  registerS3method("as.character", "tarnbeck_edge_dropper", function(x, ...) {
    data.table::set(dt, j = "a", value = NULL)
    c("p", "")
  })
  for (a in list(c("x", ""), c("x", "y"))) {
    dt <- data.table::data.table(a = a, b = c("y", "z"), c = structure(1:2, class = "tarnbeck_edge_dropper"))
    got <- remove_empty_strings(dt)
    label <- paste("first column", paste(a, collapse = ","))
    expect_identical(got, list(a = a[a != ""], b = c("y", "z"), c = "p"), label = label)
  }
})
