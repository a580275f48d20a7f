# The library loaded again into its namespace, or unloaded with it, works
# as it did when first loaded: results, errors and interrupts. In a child R
# process, since a library that kept stale state may crash R.

test_that("routines work after the library is loaded again and after the namespace is", {
  skip_on_cran()
  got <- in_child(c(
    "path <- find.package('tarnbeck')",
    "registerS3method('as.character', 'tarnbeck_boom', function(x, ...) stop('boom'))",
    "registerS3method('as.character', 'tarnbeck_stop', function(x, ...) {",
    "  signalCondition(structure(class = c('interrupt', 'condition'), list()))",
    "})",
    "boom <- structure(1, class = 'tarnbeck_boom')",
    "stopper <- structure(1, class = 'tarnbeck_stop')",
    # The namespace's symbols go with the library it was loaded with: a
    # library loaded again is called by its routines' names.
    "routines <- c(paste_collapse = 'tarnbeck_PasteCollapse', paste_collapse_list = 'tarnbeck_PasteCollapseListElems',",
    "              nth_elem_chr = 'tarnbeck_CharListElemsNthElem', remove_empty_strings = 'tarnbeck_StrListRemoveEmpties')",
    "probe <- function(by_name = FALSE) {",
    "  f <- function(name) if (by_name) function(...) .Call(routines[[name]], ..., PACKAGE = 'tarnbeck') else get(name)",
    "  list(",
    "    value = f('paste_collapse')(c('a', 'b'), '-'),",
    "    list = f('paste_collapse_list')(list(1:2, 'c'), '+'),",
    "    nth = f('nth_elem_chr')(list(c('x', 'y')), -1),",
    "    empties = f('remove_empty_strings')(list(c('', 'z'))),",
    "    error = tryCatch(f('paste_collapse')(NULL, '-'), error = conditionMessage),",
    "    eval = tryCatch(f('paste_collapse_list')(list(boom), '-'), error = conditionMessage),",
    "    interrupt = tryCatch(f('nth_elem_chr')(list(stopper), 1), interrupt = function(i) 'interrupt')",
    "  )",
    "}",
    "out <- list(loaded = probe())",
    "for (i in 1:3) {",
    "  library.dynam.unload('tarnbeck', path)",
    "  library.dynam('tarnbeck', 'tarnbeck', dirname(path))",
    "  out[[paste('loaded again', i)]] <- probe(by_name = TRUE)",
    "}",
    "unloadNamespace('tarnbeck')",
    "out$unloaded <- !'tarnbeck' %in% names(getLoadedDLLs())",
    "suppressPackageStartupMessages(library(tarnbeck))",
    "out[['namespace loaded again']] <- probe()",
    "gc()",
    "out[['after a collection']] <- probe(by_name = TRUE)",
    "give(out)"
  ))
  expect_true(is.list(got), info = if (is.character(got)) got)
  expected <- list(value = "a-b", list = c("1+2", "c"), nth = "y", empties = list("z"),
                   error = "not compatible with STRSXP", eval = "boom", interrupt = "interrupt")
  for (when in setdiff(names(got), "unloaded")) {
    expect_identical(got[[when]], expected, label = when)
  }
  expect_identical(names(got), c("loaded", paste("loaded again", 1:3), "unloaded",
                                 "namespace loaded again", "after a collection"))
  expect_true(got$unloaded, label = "the library unloaded with its namespace")
})
