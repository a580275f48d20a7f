# Usage: Rscript .ci/roxygen2.R VERSION LIB. Makes sure LIB holds roxygen2
# VERSION, installed from source from the configured repository: the current
# release when it is that version, else that version's archived source. Its
# dependencies go into LIB too when no library R searches has them.
args <- commandArgs(trailingOnly = TRUE)
version <- args[[1]]
lib <- args[[2]]
dir.create(lib, recursive = TRUE, showWarnings = FALSE)
have <- function() {
  tryCatch(format(packageVersion("roxygen2", lib.loc = lib)) == version, error = function(e) FALSE)
}
if (have()) quit(status = 0)
.libPaths(c(lib, .libPaths()))
ncpus <- getOption("Ncpus", 1L)
message("installing roxygen2 ", version, " into ", lib)
current <- tryCatch(available.packages()["roxygen2", "Version"], error = function(e) NA)
if (identical(unname(current), version)) {
  install.packages("roxygen2", lib = lib, Ncpus = ncpus)
} else {
  # The archive holds a release's source once the next one is out; its
  # dependencies are those of the current release, installed first.
  source <- sprintf("%s/Archive/roxygen2/roxygen2_%s.tar.gz", contrib.url(getOption("repos")[["CRAN"]], "source"), version)
  db <- available.packages()
  needed <- tools::package_dependencies("roxygen2", db = db, which = c("Depends", "Imports", "LinkingTo"))[[1]]
  needed <- needed[!vapply(needed, function(p) nzchar(system.file(package = p)), logical(1))]
  base <- rownames(installed.packages(priority = "base"))
  needed <- setdiff(needed, base)
  if (length(needed)) install.packages(needed, lib = lib, Ncpus = ncpus)
  install.packages(source, lib = lib, repos = NULL, type = "source")
}
if (!have()) {
  message("could not install roxygen2 ", version, " into ", lib)
  quit(status = 1)
}
