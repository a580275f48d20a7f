# The torture build (make torture) calls a hook at every point where the
# library lets R code run mid-call, named by a tag. These helpers set that
# hook to one that changes, by reference, every string it can reach of the
# call's input (cells and columns of data.tables, through data.table's
# set(); the names of vectors, through setattr()), with fresh strings of the
# same length and encoding, then collects and allocates over what was freed.
# An answer is right when each of its elements is what the input held when
# it was read: the value before the call or one of its replacements.

torture_symbol <- function() {
  tryCatch(getNativeSymbolInfo("tarnbeck_torture_hook", "tarnbeck"), error = function(e) NULL)
}

skip_unless_torture_build <- function() {
  skip_if(is.null(torture_symbol()), "needs the torture build (make torture)")
  skip_if_not_installed("data.table")
  skip_if_not(l10n_info()[["UTF-8"]], "the cases are written for a UTF-8 session")
}

tortured <- new.env()
tortured$count <- 0L
tortured$round <- 0L
tortured$busy <- FALSE
tortured$finalizing <- FALSE
tortured$tables <- list()
tortured$whole <- list()
tortured$named <- list()
tortured$hits <- new.env()

# A new string with the bytes of `s` but for its last six, which become a
# count (so that a replacement of a long string still starts as the string
# did); NA and strings shorter than six bytes stay as they are.
fresh_like <- function(s) {
  if (is.na(s) || nchar(s, type = "bytes") < 6) {
    return(s)
  }
  tortured$count <- tortured$count + 1L
  b <- charToRaw(s)
  b[length(b) - 5:0] <- charToRaw(sprintf("%06d", tortured$count %% 1000000L))
  out <- rawToChar(b)
  Encoding(out) <- Encoding(s)
  out
}

fresh_names <- function(x) {
  vapply(names(x), fresh_like, "", USE.NAMES = FALSE)
}

# Changes everything registered: the strings of every column in place, and
# then, in the data.tables that a call takes whole, every column replaced
# by a fresh one (its names fresh too); any other column by a fresh copy. A column passed on its own stays the call's argument, and
# its strings go on changing.
torture_inputs <- function() {
  tortured$round <- tortured$round + 1L
  for (DT in c(tortured$tables, tortured$whole)) {
    for (j in names(DT)) {
      col <- DT[[j]]
      if (is.character(col) && !is.object(col)) {
        for (i in seq_along(col)) data.table::set(DT, i, j, fresh_like(col[[i]]))
      }
    }
  }
  for (DT in tortured$whole) {
    for (j in names(DT)) {
      col <- DT[[j]]
      if (is.character(col) && !is.object(col)) {
        data.table::set(DT, j = j, value = vapply(col, fresh_like, "", USE.NAMES = FALSE))
        if (!is.null(names(col))) data.table::setattr(DT[[j]], "names", fresh_names(col))
      } else {
        data.table::set(DT, j = j, value = unserialize(serialize(col, NULL)))
      }
    }
  }
  for (get_named in tortured$named) {
    x <- get_named()
    if (!is.null(names(x))) data.table::setattr(x, "names", fresh_names(x))
  }
}

torture_hook <- function(tag) {
  hits <- tortured$hits
  assign(tag, get0(tag, hits, inherits = FALSE, ifnotfound = 0) + 1, envir = hits)
  if (tortured$busy) {
    return(invisible())
  }
  tortured$busy <- TRUE
  on.exit(tortured$busy <- FALSE)
  torture_inputs()
  used <- gc()
  # Objects of every size over what was freed: as many cells as are free
  # (R takes freed cells first), vectors of one and two elements, short
  # strings and long ones.
  free_cells <- used["Ncells", "gc trigger"] - used["Ncells", "used"]
  tortured$junk <- list(
    as.pairlist(vector("list", floor(0.8 * free_cells))),
    lapply(1:3000, function(i) c(i, i)),
    lapply(1:4000, function(i) complex(i %% 2 + 1, i, i)),
    lapply(1:6000, function(i) paste0(strrep("j", i %% 40), i)),
    lapply(1:50, function(i) strrep("j", 2000 + i))
  )
  invisible()
}

# The columns of a data.table themselves, in a plain list.
columns_of <- function(DT) lapply(seq_along(DT), function(j) .subset2(DT, j))

# Runs `call()` with the hook set, changing `tables` and `whole`
# (data.tables, the latter passed whole to the call) and the names of the
# vectors that the functions in `named` return.
with_torture <- function(call, tables = list(), whole = list(), named = list()) {
  tortured$tables <- tables
  tortured$whole <- whole
  tortured$named <- named
  on.exit({
    .Call(torture_symbol(), NULL)
    tortured$tables <- list()
    tortured$whole <- list()
    tortured$named <- list()
  })
  .Call(torture_symbol(), torture_hook)
  call()
}

# The bytes that the string `s` stands for in a result: its UTF-8 form, or
# its bytes as stored in a result marked "bytes" (and for a "bytes" string).
bytes_of <- function(s, as_bytes = FALSE) {
  if (is.na(s)) {
    return(charToRaw("NA"))
  }
  if (as_bytes || Encoding(s) == "bytes") charToRaw(s) else charToRaw(enc2utf8(s))
}

# Whether the bytes `got` are `want` or those of a replacement of it.
is_version <- function(got, want) {
  if (length(got) != length(want)) {
    return(FALSE)
  }
  if (identical(got, want)) {
    return(TRUE)
  }
  tail <- length(want) - 5:0
  length(want) >= 6 && identical(got[-tail], want[-tail]) &&
    all(got[tail] >= as.raw(0x30) & got[tail] <= as.raw(0x39))
}

# Whether the string `got` is `want` or a replacement of it, with its mark.
is_string_version <- function(got, want) {
  if (is.na(want) || is.na(got)) {
    return(identical(is.na(got), is.na(want)))
  }
  Encoding(got) == Encoding(want) && is_version(bytes_of(got), bytes_of(want))
}

# TRUE, or what is wrong: `got` should be the strings `pieces` joined with
# `sep`, each of them as it was or replaced.
check_joined <- function(got, pieces, sep) {
  if (!is.character(got) || length(got) != 1 || is.na(got)) {
    return("not one string")
  }
  as_bytes <- Encoding(got) == "bytes"
  g <- charToRaw(got)
  s <- bytes_of(sep, as_bytes)
  pos <- 0
  for (i in seq_along(pieces)) {
    if (i > 1) {
      if (!is_version(g[pos + seq_along(s)], s)) return(sprintf("the separator before piece %d", i))
      pos <- pos + length(s)
    }
    p <- bytes_of(pieces[[i]], as_bytes)
    if (!is_version(g[pos + seq_along(p)], p)) return(sprintf("piece %d", i))
    pos <- pos + length(p)
  }
  if (pos != length(g)) "the length" else TRUE
}

# TRUE, or what is wrong: the strings `got` should be `want`, each as it was
# or replaced.
check_strings <- function(got, want) {
  if (!is.character(got) || length(got) != length(want)) {
    return("not as many strings")
  }
  for (i in seq_along(want)) {
    if (!is_string_version(got[[i]], want[[i]])) return(sprintf("string %d", i))
  }
  if (!is.null(names(want)) || !is.null(names(got))) {
    if (is.null(names(got)) || is.null(names(want))) return("the names")
    for (i in seq_along(want)) {
      if (!is_string_version(names(got)[[i]], names(want)[[i]])) return(sprintf("name %d", i))
    }
  }
  TRUE
}

# The same for lists of character vectors.
check_string_list <- function(got, want) {
  if (!is.list(got) || length(got) != length(want)) {
    return("not as many elements")
  }
  for (k in seq_along(want)) {
    ok <- check_strings(got[[k]], want[[k]])
    if (!isTRUE(ok)) return(sprintf("element %d: %s", k, ok))
  }
  TRUE
}
