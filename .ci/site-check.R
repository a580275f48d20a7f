# Usage: Rscript .ci/site-check.R SITE SCREENSHOTS [DOM]
# The checks of a built site that need no browser (.ci/site-check.sh takes
# the screenshots first):
# * every PNG in SCREENSHOTS holds more than one colour;
# * every internal link, image, stylesheet and script of every page resolves
#   to a file of the site (and an anchor to an id of its page), every page
#   loads Bootstrap's stylesheet from the site, and no page loads a script
#   or a stylesheet from the network;
# * every reference page has examples and shows their output, and none an error;
# * no table of any page shows a number in raw scientific notation (2.6e-06)
#   or has more rows than a screen shows (25): a table for readers is
#   formatted and short;
# * in DOM, a page as the browser left it once its scripts had run, the
#   table of contents has links, the examples copy buttons, the search box
#   is autocomplete.js's, and the searched word is marked.
# Prints what it found and exits non-zero on the first kind of failure.
args <- commandArgs(trailingOnly = TRUE)
site <- normalizePath(args[[1]], mustWork = TRUE)
shots <- normalizePath(args[[2]], mustWork = TRUE)
problems <- character()
problem <- function(...) problems <<- c(problems, paste0(...))

# ---- Screenshots ----------------------------------------------------------
for (f in list.files(shots, "[.]png$", full.names = TRUE)) {
  img <- png::readPNG(f)
  channels <- if (length(dim(img)) == 3) dim(img)[[3]] else 1
  px <- round(matrix(img, ncol = channels) * 255)
  code <- drop(px %*% 256^(seq_len(channels) - 1))
  counts <- tabulate(match(code, unique(code)))
  cat(sprintf("%-28s %4d x %4d px, %6d colours, the commonest on %2.0f%% of the pixels\n", basename(f),
              dim(img)[[2]], dim(img)[[1]], length(counts), 100 * max(counts) / length(code)))
  if (length(counts) < 2) problem(basename(f), ": a blank screenshot (one colour)")
}

# ---- Links ----------------------------------------------------------------
pages <- list.files(site, "[.]html$", recursive = TRUE, full.names = TRUE)
ids_of <- local({
  cache <- list()
  function(file) {
    if (is.null(cache[[file]])) {
      doc <- xml2::read_html(file)
      cache[[file]] <<- c(xml2::xml_attr(xml2::xml_find_all(doc, "//*[@id]"), "id"),
                          xml2::xml_attr(xml2::xml_find_all(doc, "//a[@name]"), "name"))
    }
    cache[[file]]
  }
})
inside_site <- function(path) startsWith(path, paste0(site, "/"))
checked <- 0
stylesheets <- character()
for (page in pages) {
  doc <- xml2::read_html(page)
  where <- substring(page, nchar(site) + 2)
  addresses <- function(xpath, attr) xml2::xml_attr(xml2::xml_find_all(doc, xpath), attr)
  refs <- list(link = addresses("//a[@href]", "href"), link = addresses("//link[@href]", "href"),
               image = addresses("//img", "src"), script = addresses("//script[@src]", "src"),
               source = addresses("//source[@src]", "src"))
  refs <- data.frame(kind = rep(names(refs), lengths(refs)), url = unlist(refs, use.names = FALSE))
  # What a page runs or is styled by comes with the site: without a network,
  # a script from elsewhere leaves its table of contents, search or copy
  # buttons dead.
  loaded <- c(addresses("//script[@src]", "src"), addresses("//link[@rel='stylesheet']", "href"))
  for (url in loaded[grepl("^(https?:)?//", loaded)]) problem(where, ": loads ", url, " from the network")
  for (i in seq_len(nrow(refs))) {
    url <- refs$url[[i]]
    if (is.na(url) || !nzchar(url)) {
      problem(where, ": an ", refs$kind[[i]], " with no address")
      next
    }
    # Addresses on the network are the published site's business; anything
    # else with a scheme (file:, say) is reachable from no served site.
    if (grepl("^(https?:)?//|^mailto:", url)) next
    if (grepl("^[A-Za-z][A-Za-z0-9+.-]*:", url)) {
      problem(where, ": ", url, " is outside the site")
      next
    }
    checked <- checked + 1
    parts <- regmatches(url, regexec("^([^#?]*)(\\?[^#]*)?(#(.*))?$", url))[[1]]
    path <- utils::URLdecode(parts[[2]])
    fragment <- parts[[5]]
    target <- if (nzchar(path)) file.path(dirname(page), path) else page
    if (dir.exists(target)) target <- file.path(target, "index.html")
    target <- normalizePath(target, mustWork = FALSE)
    if (!inside_site(target) || !file.exists(target)) {
      problem(where, ": ", url, " is no file of the site")
      next
    }
    if (nzchar(fragment) && grepl("[.]html$", target) && !fragment %in% ids_of(target)) {
      problem(where, ": ", url, " names no anchor of its page")
    }
  }
  css <- xml2::xml_attr(xml2::xml_find_all(doc, "//link[@rel='stylesheet']"), "href")
  css <- css[!grepl("^(https?:)?//", css)]
  local_css <- normalizePath(file.path(dirname(page), css), mustWork = FALSE)
  bootstrap <- local_css[grepl("^bootstrap.*[.]css$", basename(local_css)) & file.exists(local_css)]
  if (!length(bootstrap)) problem(where, ": Bootstrap's stylesheet is not one of the site's files it loads")
  stylesheets <- union(stylesheets, substring(bootstrap, nchar(site) + 2))
}
cat(sprintf("%d pages, %d internal links, images, stylesheets and scripts checked\n", length(pages), checked))
cat("Bootstrap's stylesheet:", paste(stylesheets, collapse = ", "), "\n")

# ---- Example output ---------------------------------------------------------
topics <- setdiff(list.files(file.path(site, "reference"), "[.]html$", full.names = TRUE),
                  file.path(site, "reference", "index.html"))
for (page in topics) {
  doc <- xml2::read_html(page)
  name <- basename(page)
  examples <- xml2::xml_find_first(doc, "//*[h2[@id='ref-examples']]")
  if (inherits(examples, "xml_missing")) {
    problem("reference/", name, ": no examples")
    next
  }
  class_has <- function(cls) sprintf(".//span[contains(concat(' ', normalize-space(@class), ' '), ' %s ')]", cls)
  inputs <- length(xml2::xml_find_all(examples, class_has("r-in")))
  outputs <- length(xml2::xml_find_all(examples, class_has("r-out")))
  errors <- xml2::xml_text(xml2::xml_find_all(examples, class_has("r-err")))
  cat(sprintf("%-30s %2d expressions, %2d lines of output, %d errors\n", name, inputs, outputs, length(errors)))
  if (outputs == 0) problem("reference/", name, ": its examples show no output")
  for (e in errors) problem("reference/", name, ": an example fails: ", e)
}

# ---- Tables ---------------------------------------------------------------
max_rows <- 25
raw_number <- "(^|[^[:alnum:]_.])[-+]?[0-9]+([.][0-9]+)?[eE][-+]?[0-9]+($|[^[:alnum:]_])"
tables <- 0
for (page in pages) {
  where <- substring(page, nchar(site) + 2)
  doc <- xml2::read_html(page)
  # Tables of the page's text, not the rows of highlighted code.
  for (table in xml2::xml_find_all(doc, "//table[not(ancestor::pre)]")) {
    tables <- tables + 1
    rows <- length(xml2::xml_find_all(table, ".//tr[td]"))
    if (rows > max_rows) problem(where, ": a table of ", rows, " rows (more than ", max_rows, ")")
    cells <- xml2::xml_text(xml2::xml_find_all(table, ".//td | .//th"))
    raw <- cells[grepl(raw_number, cells)]
    if (length(raw)) problem(where, ": a table shows raw scientific notation: ", raw[[1]])
  }
}
cat(sprintf("%d tables checked for more than %d rows or raw scientific notation\n", tables, max_rows))

# ---- Scripts run ------------------------------------------------------------
# The page the browser left once its scripts had run (third argument):
# "On this page" filled, a copy button on each example, the search box made,
# and, as the page was opened from a search (?q=interleave), the words found
# marked.
if (length(args) >= 3) {
  dom <- xml2::read_html(args[[3]])
  count <- function(xpath) length(xml2::xml_find_all(dom, xpath))
  scripted <- c(
    `links in "On this page"` = count("//nav[@id='toc']//a[@href]"),
    `copy buttons` = count("//button[contains(@class, 'btn-copy-ex')]"),
    `search boxes made by autocomplete.js` = count("//*[contains(@class, 'algolia-autocomplete')]"),
    `words of the search ("interleave") marked by mark.js` = count("//mark[@data-markjs]")
  )
  cat("articles/tarnbeck.html once its scripts ran:", paste(scripted, names(scripted), collapse = ", "), "\n")
  for (what in names(scripted)[scripted == 0]) problem("articles/tarnbeck.html, its scripts run: no ", what)
}

if (length(problems)) {
  cat("\n", length(problems), " problems:\n", paste0("  ", problems, "\n"), sep = "")
  quit(status = 1)
}
cat("the site is whole\n")
