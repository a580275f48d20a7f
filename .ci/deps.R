# Installs the R packages named on the command line that are not installed
# yet, from the repository R is configured with. Rcpp goes first: the package
# links to it.
pkgs <- commandArgs(trailingOnly = TRUE)
pkgs <- unique(c(intersect("Rcpp", pkgs), pkgs))
missing <- pkgs[!vapply(pkgs, requireNamespace, logical(1), quietly = TRUE)]
if (length(missing) > 0) {
  repos <- getOption("repos")
  if (is.null(repos) || identical(unname(repos["CRAN"]), "@CRAN@")) {
    stop("no CRAN repository configured: set options(repos = ...) first")
  }
  message("installing: ", paste(missing, collapse = ", "))
  install.packages(missing, Ncpus = max(1L, parallel::detectCores() %/% 2L))
  still <- missing[!vapply(missing, requireNamespace, logical(1), quietly = TRUE)]
  if (length(still) > 0) stop("could not install: ", paste(still, collapse = ", "))
}
