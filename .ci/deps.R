# Installs the R packages named on the command line that are not installed
# yet, into the first library on .libPaths() (the one `make` was given as LIB,
# or the one .ci/lib.R chose), from the repository R is configured with.
# Rcpp goes first: the package links to it. `--needs=NAME` stands for the
# packages of DESCRIPTION's Config/Needs/NAME field, `--suggests` for those
# of its Suggests field (R's own packages left out). With `--into-lib`, a
# package counts as installed only when it is in that first library, so
# that the library alone (with R's own) can load what it holds. The last line of a failure
# names what could not be installed and why.
args <- commandArgs(trailingOnly = TRUE)
flags <- grepl("^--", args)
needs <- sub("^--needs=", "", grep("^--needs=", args, value = TRUE))
pkgs <- args[!flags]
field_packages <- function(field) {
  value <- read.dcf("DESCRIPTION", fields = field)[1, 1]
  if (is.na(value)) return(character())
  trimws(sub("\\(.*", "", strsplit(value, ",")[[1]]))
}
for (field in needs) pkgs <- c(pkgs, field_packages(paste0("Config/Needs/", field)))
if ("--suggests" %in% args) {
  base_packages <- rownames(installed.packages(priority = "base"))
  pkgs <- c(pkgs, setdiff(field_packages("Suggests"), base_packages))
}
pkgs <- unique(c(intersect("Rcpp", pkgs), pkgs))
lib <- .libPaths()[1]
# Looked up without loading anything: a namespace loaded here (testthat's
# rlang, say) would make a newer copy installed afterwards look unloadable.
search <- if ("--into-lib" %in% args) lib else .libPaths()
installed <- function(p) {
  vapply(p, function(q) nzchar(system.file(package = q, lib.loc = search)), logical(1))
}
missing <- pkgs[!installed(pkgs)]
if (length(missing) == 0) quit(status = 0)

repos <- getOption("repos")
if (is.null(repos) || identical(unname(repos["CRAN"]), "@CRAN@")) {
  stop("no CRAN repository configured: set options(repos = ...) in ~/.Rprofile, then try again")
}
# With --into-lib, what the missing packages need goes into that library too,
# unless R's own library has it, so that the library and R's alone load them.
if ("--into-lib" %in% args) {
  needed <- tools::package_dependencies(missing, db = available.packages(), recursive = TRUE,
                                        which = c("Depends", "Imports", "LinkingTo"))
  needed <- setdiff(unique(unlist(needed)), rownames(installed.packages(lib.loc = .Library)))
  missing <- unique(c(missing, needed[!installed(needed)]))
}
# fs (needed by testthat) links to libuv; without the system library its
# build stops unless told to use the copy it bundles.
if (!nzchar(Sys.getenv("USE_BUNDLED_LIBUV"))) Sys.setenv(USE_BUNDLED_LIBUV = "1")
# Parallel builds: as many as getOption("Ncpus") says, else as many as make
# was told to run jobs (-j N; -j alone: one per core), else one at a time.
ncpus <- getOption("Ncpus")
if (is.null(ncpus)) {
  words <- strsplit(Sys.getenv("MAKEFLAGS"), "[[:space:]]+")[[1]]
  jobs <- regmatches(words, regexec("^(-j|--jobs=?)([0-9]*)$", words))
  jobs <- Filter(length, jobs)
  ncpus <- if (length(jobs) == 0) 1L
           else if (nzchar(jobs[[1]][[3]])) as.integer(jobs[[1]][[3]])
           else parallel::detectCores()
}
ncpus <- max(1L, as.integer(ncpus), na.rm = TRUE)
message("installing into ", lib, " (", ncpus, " at a time): ", paste(missing, collapse = ", "))
failed_builds <- character()
withCallingHandlers(
  install.packages(missing, lib = lib, Ncpus = ncpus),
  warning = function(w) {
    hit <- regmatches(conditionMessage(w), regexec("package '([^']+)' had non-zero exit status",
                                                   conditionMessage(w)))[[1]]
    if (length(hit) == 2) failed_builds <<- c(failed_builds, hit[[2]])
  }
)
still <- missing[!installed(missing)]
if (length(still) > 0) {
  why <- if (length(failed_builds) > 0) {
    paste0(": building ", paste(unique(failed_builds), collapse = ", "),
           " failed (its own messages above say what it lacks)")
  } else ": see the messages above"
  message("could not install ", paste(still, collapse = ", "), " into ", lib, why)
  quit(status = 1)
}
