# Builds the site into docs/ (run by .ci/site.sh, which installs what it
# needs). Without a network: pkgdown.internet off keeps pkgdown from looking
# the package up on CRAN for the home page's links and NEWS's dates.
options(pkgdown.internet = FALSE)
message("pkgdown ", packageVersion("pkgdown"), "; tarnbeck ", packageVersion("tarnbeck"),
        " from ", find.package("tarnbeck"))
pkgdown::clean_site()
pkgdown::build_site(devel = FALSE, install = FALSE, new_process = FALSE, preview = FALSE)

# Debian's pkgdown 2.0.7 writes two things that point outside the site: on
# article pages, a logo image with an empty address when the package has no
# logo, and MathJax loaded from Debian's own file system (file://), which a
# served site cannot reach. No page has mathematics, so MathJax goes.
# Only those elements go: pkgdown writes some pages with their whole head on
# one line.
for (f in list.files("docs", "[.]html$", recursive = TRUE, full.names = TRUE)) {
  html <- readLines(f, encoding = "UTF-8", warn = FALSE)
  kept <- gsub('<img src="" class="logo" alt="" ?>', "", html)
  kept <- gsub('<script src="[^"]*mathjax[^"]*"[^>]*></script>', "", kept, ignore.case = TRUE)
  if (!identical(kept, html)) writeLines(kept, f, useBytes = TRUE)
}

# The scripts and stylesheets the pages load from the network, served with
# the site instead (.ci/site-assets.R fetched them into
# TARNBECK_SITE_ASSETS): without a network, "On this page", search and the
# copy buttons work all the same. The integrity hashes go with the
# addresses: the files are npm's builds of the same versions.
assets <- Sys.getenv("TARNBECK_SITE_ASSETS")
if (nzchar(assets)) {
  files <- utils::read.delim(file.path(assets, "files.tsv"), colClasses = "character")
  served <- file.path("docs", "deps", "site-assets")
  dir.create(served, recursive = TRUE)
  for (f in setdiff(list.files(assets), "files.tsv")) file.copy(file.path(assets, f), served, recursive = TRUE)
  escape <- function(x) gsub("([][{}()+*^$|\\\\?.])", "\\\\\\1", x)
  for (page in list.files("docs", "[.]html$", recursive = TRUE, full.names = TRUE)) {
    html <- readLines(page, encoding = "UTF-8", warn = FALSE)
    kept <- html
    depth <- lengths(strsplit(dirname(sub("^docs/?", "", page)), "/", fixed = TRUE))
    prefix <- if (dirname(sub("^docs/?", "", page)) == ".") "" else strrep("../", depth)
    for (i in seq_len(nrow(files))) {
      local <- paste0(prefix, "deps/site-assets/", files$path[[i]])
      name <- escape(files$name[[i]])
      kept <- gsub(sprintf('<script src="https?://[^"]*/%s"[^>]*></script>', name),
                   sprintf('<script src="%s"></script>', local), kept)
      kept <- gsub(sprintf('<link rel="stylesheet" href="https?://[^"]*/%s"[^>]*>', name),
                   sprintf('<link rel="stylesheet" href="%s">', local), kept)
    }
    if (!identical(kept, html)) writeLines(kept, page, useBytes = TRUE)
  }
}
