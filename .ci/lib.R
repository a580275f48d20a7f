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
lib <- normalizePath(lib)
# Said on the error stream, as make reads the library from the output.
why <- if (length(writable) > 0) "the first writable library R searches" else "your personal library"
message("make: no LIB given; installing into ", lib, " (", why, "); LIB=/path/to/library chooses another")
cat(lib)
