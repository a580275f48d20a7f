# Prints the library that `make` installs into when it is given no LIB: the
# first writable one on .libPaths(), or else the personal library, created as
# R itself offers to do.
libs <- .libPaths()
writable <- libs[file.access(libs, 2) == 0]
lib <- if (length(writable) > 0) writable[[1]] else {
  user <- path.expand(strsplit(Sys.getenv("R_LIBS_USER"), .Platform$path.sep)[[1]][1])
  dir.create(user, recursive = TRUE, showWarnings = FALSE)
  user
}
# Only printed: the Makefile says where it installs when it installs.
cat(normalizePath(lib))
