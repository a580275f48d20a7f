# Usage: Rscript .ci/figures.R README.md  (run by make readme-check and make
# site-check, from the package root)
#
# Fails when a page's figures disagree with what they stand for:
# * the caption of README's figure (the paragraph after its image) quotes a
#   number that is not drawn on the figure's panels: a range's two ends must
#   be numbers drawn there (bench/figure-labels.csv, which bench/run.R
#   writes as it draws), and any other number must lie between the smallest
#   and the largest drawn;
# * the two scripts that time one call on three strings, bench/run.R (the
#   figure's grey labels, bench/results.csv) and bench/per-call.R (README's
#   table, bench/per-call.csv), disagree: for paste_collapse() and paste(),
#   run.R's interquartile range and the range of per-call.R's rounds, each
#   widened by a tenth of its middle for the timer's own noise, must meet.
args <- commandArgs(trailingOnly = TRUE)
md <- readLines(args[[1]], encoding = "UTF-8")
problems <- character()

# ---- The caption -----------------------------------------------------------
figure <- file.path("man", "figures", "README-speedup.png")
labels <- utils::read.csv(file.path("bench", "figure-labels.csv"), colClasses = c(label = "character"))
drawn <- labels$label[labels$file == figure & labels$what == "ratio"]
image <- grep(sprintf("](%s)", figure), md, fixed = TRUE)
if (length(image) != 1 || !length(drawn)) {
  problems <- c(problems, sprintf("%s: no image of %s, or no numbers drawn on it in bench/figure-labels.csv",
                                  args[[1]], figure))
} else {
  rest <- md[-seq_len(image)]
  rest <- rest[cumsum(rest != "") > 0]
  caption <- paste(rest[seq_len(match("", rest, nomatch = length(rest) + 1) - 1)], collapse = " ")
  range_pattern <- "([0-9]+[.][0-9]+)\u2013([0-9]+[.][0-9]+)"
  ranges <- regmatches(caption, gregexpr(range_pattern, caption))[[1]]
  ends <- unlist(strsplit(ranges, "\u2013", fixed = TRUE))
  for (e in setdiff(ends, drawn)) {
    problems <- c(problems, sprintf("%s: the caption of %s quotes the range end %s, which its panels do not show (they show %s)",
                                    args[[1]], figure, e, paste(sort(unique(drawn)), collapse = ", ")))
  }
  rest <- gsub(range_pattern, "", caption)
  lone <- regmatches(rest, gregexpr("[0-9]+[.][0-9]+", rest))[[1]]
  shown <- range(as.numeric(drawn), na.rm = TRUE)
  within <- as.numeric(lone) >= shown[[1]] & as.numeric(lone) <= shown[[2]]
  for (e in lone[!within]) {
    problems <- c(problems, sprintf("%s: the caption of %s quotes %s, outside what its panels show (%s to %s)",
                                    args[[1]], figure, e, shown[[1]], shown[[2]]))
  }
  if (!length(problems)) {
    cat(sprintf("the caption of %s quotes %d ranges and %d other numbers, all its panels' own\n",
                figure, length(ranges), length(lone)))
  }
}

# ---- One call on three strings, timed by two scripts ---------------------------
timings <- utils::read.csv(file.path("bench", "results.csv"))
per_call <- utils::read.csv(file.path("bench", "per-call.csv"))
us <- function(v) sprintf("%.2f-%.2f us", v[[1]] * 1e6, v[[2]] * 1e6)
widened <- function(v) v + c(-1, 1) * 0.1 * mean(v)
pairs <- list(c(run = "tarnbeck", per_call = "paste_collapse()"), c(run = "paste(collapse =)", per_call = "paste()"))
for (p in pairs) {
  r <- timings[timings$operation == "paste_collapse" & timings$size == 3 & timings$contender == p[["run"]], ]
  pc <- per_call$seconds[per_call$measure == "one call" & per_call$contender == p[["per_call"]]]
  if (nrow(r) != 1 || !length(pc)) {
    problems <- c(problems, sprintf("no timing of %s on three strings in bench/results.csv and bench/per-call.csv", p[["per_call"]]))
    next
  }
  a <- c(r$q25_s, r$q75_s)
  b <- range(pc)
  wa <- widened(a)
  wb <- widened(b)
  meet <- wa[[1]] <= wb[[2]] && wb[[1]] <= wa[[2]]
  cat(sprintf("%s on three strings: bench/run.R %s (interquartile range), bench/per-call.R %s (%d rounds)%s\n",
              p[["per_call"]], us(a), us(b), length(pc), if (meet) "" else ": DISAGREE"))
  if (!meet) {
    problems <- c(problems, sprintf("%s on three strings: bench/run.R (%s) and bench/per-call.R (%s) disagree beyond their spread",
                                    p[["per_call"]], us(a), us(b)))
  }
}

if (length(problems)) {
  message(paste(problems, collapse = "\n"))
  quit(status = 1)
}
