# Usage: Rscript .ci/calls.R FILE...  (run by make readme-check and make
# site-check, from the package root)
#
# Fails when a page calls one of the package's functions with arguments the
# function does not have. In every R chunk and every piece of inline code of
# each markdown or R Markdown FILE, a call of an exported function (or of
# tarnbeck::name) may name only its own arguments and give no more than it
# has; inline code that shows a call with bare names only, as a table of
# functions does (`paste_collapse(x, collapse)`), must show the function's
# own argument names, in order. The functions' arguments are read from R/,
# so nothing needs to be installed.
files <- commandArgs(trailingOnly = TRUE)

exports <- sub("^export\\((.*)\\)$", "\\1", grep("^export\\(", readLines("NAMESPACE"), value = TRUE))
formals_of <- list()
for (f in list.files("R", "[.]R$", full.names = TRUE)) {
  for (e in as.list(parse(f, keep.source = FALSE))) {
    if (is.call(e) && as.character(e[[1]]) %in% c("<-", "=") && is.name(e[[2]]) &&
        is.call(e[[3]]) && identical(e[[3]][[1]], as.name("function"))) {
      name <- as.character(e[[2]])
      if (name %in% exports) formals_of[[name]] <- names(e[[3]][[2]])
    }
  }
}
missing <- setdiff(exports, names(formals_of))
if (length(missing)) stop("no definition in R/ for ", paste(missing, collapse = ", "))

problems <- character()
# The calls of exported functions in an expression, each checked.
check <- function(e, where, signature) {
  if (!is.call(e)) return()
  fn <- e[[1]]
  if (is.call(fn) && as.character(fn[[1]]) %in% c("::", ":::") && identical(fn[[2]], as.name("tarnbeck"))) fn <- fn[[3]]
  name <- if (is.name(fn)) as.character(fn) else ""
  args <- as.list(e)[-1]
  if (name %in% names(formals_of)) {
    own <- formals_of[[name]]
    given <- if (is.null(names(args))) rep("", length(args)) else names(args)
    shown <- deparse1(e)
    bad <- setdiff(given[nzchar(given)], own)
    if (length(bad)) {
      problems <<- c(problems, sprintf("%s: %s names %s, which %s() does not have (its arguments: %s)",
                                       where, shown, paste(bad, collapse = ", "), name, paste(own, collapse = ", ")))
    } else if (length(args) > length(own) && !"..." %in% own) {
      problems <<- c(problems, sprintf("%s: %s gives %d arguments; %s() has %d", where, shown, length(args),
                                       name, length(own)))
    } else if (signature && length(args) && !any(nzchar(given)) && all(vapply(args, is.name, logical(1)))) {
      names_shown <- vapply(args, as.character, "")
      if (!identical(names_shown, own[seq_along(names_shown)])) {
        problems <<- c(problems, sprintf("%s: %s shows arguments its function calls %s", where, shown,
                                         paste(own[seq_along(names_shown)], collapse = ", ")))
      }
    }
  }
  for (a in as.list(e)) if (!missing(a) && is.call(a)) check(a, where, signature)
}
parsed <- function(text) tryCatch(parse(text = text, keep.source = FALSE), error = function(e) NULL)

counted <- 0
for (file in files) {
  lines <- readLines(file, encoding = "UTF-8", warn = FALSE)
  fence <- grepl("^\\s*```", lines)
  inside <- (cumsum(fence) %% 2 == 1) & !fence
  opens <- which(fence & cumsum(fence) %% 2 == 1)
  # R chunks: ```{r ...} in R Markdown, ```r in markdown.
  for (s in opens) {
    if (!grepl("^\\s*```\\s*(\\{r[ ,}]|\\{r\\}|r\\s*$)", lines[[s]])) next
    end <- s + match(TRUE, fence[-seq_len(s)])
    code <- lines[(s + 1):(end - 1)]
    code <- code[!grepl("^\\s*#>", code)]
    exprs <- parsed(code)
    if (is.null(exprs)) {
      problems <- c(problems, sprintf("%s:%d: an R chunk that does not parse", file, s))
      next
    }
    counted <- counted + 1
    for (e in exprs) check(e, sprintf("%s:%d", file, s), signature = FALSE)
  }
  # Inline code outside the chunks (inline R, `r ...`, is not shown code).
  for (i in which(!inside & !fence)) {
    spans <- regmatches(lines[[i]], gregexpr("`[^`]+`", lines[[i]]))[[1]]
    for (span in substring(spans, 2, nchar(spans) - 1)) {
      if (grepl("^r ", span)) next
      exprs <- parsed(span)
      if (is.null(exprs)) next
      counted <- counted + 1
      for (e in exprs) check(e, sprintf("%s:%d", file, i), signature = TRUE)
    }
  }
}
if (length(problems)) {
  message(paste(problems, collapse = "\n"))
  quit(status = 1)
}
cat(sprintf("%d R chunks and pieces of inline code of %s call the package's functions with their own arguments\n",
            counted, paste(files, collapse = ", ")))
