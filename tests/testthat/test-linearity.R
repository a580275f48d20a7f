# Each routine takes time linear in its input on each of its paths: native
# bytes, text that is translated (latin1 beside UTF-8) and "bytes"-marked
# text. Timed at n and 8n in one fresh R process, the best of a few runs:
# linear work takes some 8 times as long, quadratic work 64 times. This
# checks the order of the work, not its speed (bench/ times that).

test_that("every routine's time grows linearly on every path", {
  skip_on_cran()
  skip_if(identical(Sys.getenv("TARNBECK_VALGRIND"), "true"), "too slow under valgrind")
  skip_if(grepl("asan", Sys.getenv("LD_PRELOAD")), "timed without a sanitizer")
  got <- in_child(c(
    "latin1 <- function(x) iconv(x, 'UTF-8', 'latin1')",
    "as_bytes <- function(x) { Encoding(x) <- 'bytes'; x }",
    # Pieces of each path: `a` and `b` alternate; the translated path has a
    # latin1 piece and a UTF-8 one, the bytes path a bytes-marked piece.
    "paths <- list(",
    "  native = c('abcdefg', 'hij'),",
    "  translated = c(latin1('caf\\u00e9s'), 'na\\u00efve'),",
    "  bytes = c(as_bytes('\\xfe\\xff\\xfa'), 'hij')",
    ")",
    # Each maker gives, for pieces `p` and a size `n`, the call to time.
    "makers <- list(",
    "  paste_collapse = function(p, n) { x <- rep(p, n / 2); function() paste_collapse(x, '-') },",
    "  'paste_collapse_list, one element' = function(p, n) { x <- list(rep(p, n / 2)); function() paste_collapse_list(x, '-') },",
    "  'paste_collapse_list, many elements' = function(p, n) { x <- rep(list(p), n / 2); function() paste_collapse_list(x, '-') },",
    "  interleave_strings = function(p, n) { x <- rep(p, n / 2); function() interleave_strings(x, x) },",
    "  interleave_string_list = function(p, n) { x <- rep(list(p), n / 2); function() interleave_string_list(x, x) },",
    "  correct_interleave = function(p, n) {",
    # Bytes-marked copies join without being translated: the target has
    # the pieces' bytes as they are.
    "    x <- rep(p, n / 2); target <- paste(rep(as_bytes(x), each = 2), collapse = '')",
    "    function() correct_interleave(target, x, x)",
    "  },",
    "  correct_interleave_list = function(p, n) {",
    "    x <- rep(list(p), n / 2); target <- paste(rep(as_bytes(p), each = 2), collapse = '')",
    "    function() correct_interleave_list(rep(target, n / 2), x, x)",
    "  },",
    "  nth_elem_chr = function(p, n) { x <- rep(list(p), n / 2); function() nth_elem_chr(x, -1) },",
    "  'remove_empty_strings, one element' = function(p, n) { x <- list(rep(c(p, ''), n / 3)); function() remove_empty_strings(x) },",
    "  'remove_empty_strings, many elements' = function(p, n) { x <- rep(list(c('', p)), n / 2); function() remove_empty_strings(x) }",
    ")",
    # Lists of numbers: doubles read directly, integers and complex values
    # converted one value at a time.
    "numbers <- list(double = c(1.5, 2.5), integer = 1:2, complex = c(1+0i, 2))",
    "best <- function(f) min(vapply(1:3, function(i) { t <- Sys.time(); f(); as.numeric(Sys.time() - t, units = 'secs') }, 0))",
    # A collection between the rows, none within: the best of three runs is
    # one that R's collector left alone.
    "ratio <- function(make, n) { small <- make(n); large <- make(8 * n); invisible(gc()); best(large) / best(small) }",
    "n <- 1.2e5",
    "out <- list()",
    "for (name in names(makers)) for (path in names(paths)) {",
    "  out[[paste0(name, ', ', path)]] <- ratio(function(n) makers[[name]](paths[[path]], n), n)",
    "}",
    # Joins of long pieces, megabytes at n: copying the text again as it
    # grows shows only once it is past what the caches hold.
    "long_paths <- list(",
    "  native = c(strrep('abcdefghij', 10), 'k'),",
    "  translated = c(latin1(strrep('\\u00e9', 50)), strrep('\\u00ef', 50)),",
    "  bytes = c(as_bytes(strrep('\\xfe', 100)), 'k')",
    ")",
    "for (name in c('paste_collapse', 'paste_collapse_list, one element')) for (path in names(long_paths)) {",
    "  out[[paste0(name, ', ', path, ', long pieces')]] <- ratio(function(n) makers[[name]](long_paths[[path]], n), 4e4)",
    "}",
    "for (type in names(numbers)) {",
    "  out[[paste0('nth_elem_num, ', type)]] <- ratio(function(n) { x <- rep(list(numbers[[type]]), n / 2); function() suppressWarnings(nth_elem_num(x, 1)) }, n)",
    "}",
    "give(out)"
  ))
  expect_type(got, "list")
  for (label in names(got)) {
    # Linear: some 8, a little more where 8n leaves the caches.
    expect_lt(got[[label]], 20, label = paste(label, "(time at 8n over time at n):", round(got[[label]], 1)))
  }
})
