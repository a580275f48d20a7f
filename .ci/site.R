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
