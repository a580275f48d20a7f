# Usage: Rscript .ci/site-assets.R DIR  (run by .ci/site.sh before the build)
#
# pkgdown's Bootstrap 5 pages load some scripts and stylesheets from the
# network: the table of contents, search (fuse.js, autocomplete.js, mark.js),
# the copy buttons (clipboard.js), the hiding navbar (headroom.js) and the
# icons (Font Awesome). Without a network a page then has an empty "On this
# page", a search box that does nothing and no copy buttons. This fetches
# the same versions of those that the npm registry has, with npm (from its
# cache when there is no network), into DIR, and writes DIR/files.tsv: for
# each file a page loads, by its name, where it is under DIR. .ci/site.R
# copies them into the site and points the pages at them.
#
# The versions are those in the pkgdown template's page head. The table of
# contents script is not on npm: .ci/site-toc.js, a small one of our own,
# stands for it. A pkgdown whose template loads none of these from the
# network needs nothing, and DIR/files.tsv is left empty.
dir <- commandArgs(trailingOnly = TRUE)[[1]]
unlink(dir, recursive = TRUE)
dir.create(dir, recursive = TRUE)
head <- system.file("BS5", "templates", "head.html", package = "pkgdown")
lines <- if (nzchar(head)) readLines(head, warn = FALSE) else character()
urls <- unlist(regmatches(lines, gregexpr("https?://[^\"]+[.](js|css)", lines)))

# What the template loads (by the library's name in the address) and the
# npm package with the same files: the package's folder that holds them,
# and other folders the files refer to (the icons' fonts).
known <- data.frame(
  in_address = c("clipboard.js", "fuse.js", "autocomplete.js", "mark.js", "headroom", "font-awesome"),
  npm = c("clipboard", "fuse.js", "autocomplete.js", "mark.js", "headroom.js", "@fortawesome/fontawesome-free"),
  folder = c("dist", "dist", "dist", "dist", "dist", "css"),
  also = c("", "", "", "", "", "webfonts")
)
files <- data.frame(name = character(), path = character())
for (i in seq_len(nrow(known))) {
  hit <- regmatches(urls, regexec(sprintf("/%s/([0-9][0-9.]*)/(.*/)?([^/]+)$", gsub(".", "[.]", known$in_address[[i]], fixed = TRUE)), urls))
  hit <- Filter(length, hit)
  if (!length(hit)) next
  version <- hit[[1]][[2]]
  package_at <- paste0(known$npm[[i]], "@", version)
  target <- file.path(dir, sub("^@", "", gsub("/", "-", known$npm[[i]])))
  dir.create(target)
  out <- suppressWarnings(system2("npm", c("pack", "--prefer-offline", "--silent", "--pack-destination", shQuote(target), package_at),
                                  stdout = TRUE, stderr = TRUE))
  tgz <- list.files(target, "[.]tgz$", full.names = TRUE)
  if (!length(tgz)) stop("npm pack ", package_at, " failed:\n", paste(out, collapse = "\n"))
  utils::untar(tgz[[1]], exdir = target)
  unlink(tgz)
  # Only what the pages load, and the licence.
  keep <- c(known$folder[[i]], known$also[[i]])
  package <- file.path(target, "package")
  drop <- setdiff(list.files(package), c(keep, grep("^licen[cs]e", list.files(package), ignore.case = TRUE, value = TRUE)))
  unlink(file.path(package, drop), recursive = TRUE)
  for (h in hit) {
    # The file the page loads, as the package ships it (fuse.js loads the
    # unminified build, under the same name).
    rel <- file.path(basename(target), "package", known$folder[[i]], h[[4]])
    if (!file.exists(file.path(dir, rel))) stop(package_at, " has no ", file.path(known$folder[[i]], h[[4]]))
    files <- rbind(files, data.frame(name = h[[4]], path = rel))
  }
  message("site assets: ", package_at, " (", paste(vapply(hit, `[[`, "", 4), collapse = ", "), ")")
}
if (any(grepl("bootstrap-toc", urls, fixed = TRUE))) {
  file.copy(file.path(".ci", "site-toc.js"), file.path(dir, "bootstrap-toc.min.js"))
  files <- rbind(files, data.frame(name = "bootstrap-toc.min.js", path = "bootstrap-toc.min.js"))
}
utils::write.table(files, file.path(dir, "files.tsv"), sep = "\t", row.names = FALSE, quote = FALSE)
