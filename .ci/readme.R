# Run by .ci/readme.sh in a fresh session whose libraries hold no tarnbeck;
# LIB may be several libraries, separated by colons:
#
#   Rscript .ci/readme.R LIB knit RMD MD       knit RMD into MD
#   Rscript .ci/readme.R LIB count MD          the number of ```r chunks of MD
#   Rscript .ci/readme.R LIB chunk MD I DIR    knit chunk I of MD alone (in DIR)
#                                              and fail unless it prints what
#                                              MD shows
#   Rscript .ci/readme.R LIB tables MD         fail when a table of MD shows a
#                                              number in raw scientific notation
#                                              (2.6e-06) or has more than 25 rows
local({
  args <- commandArgs(trailingOnly = TRUE)
  if (nzchar(system.file(package = "tarnbeck"))) {
    stop("this session finds tarnbeck without being told where: ", system.file(package = "tarnbeck"))
  }
  .libPaths(c(strsplit(args[[1]], ":", fixed = TRUE)[[1]], .libPaths()))
  mode <- args[[2]]

  # The ```r chunks of a markdown file, each as its lines.
  chunks <- function(md) {
    lines <- readLines(md, encoding = "UTF-8")
    starts <- which(lines == "```r")
    ends <- which(lines == "```")
    lapply(starts, function(s) lines[s:min(ends[ends > s])])
  }
  # knitr's fences read "``` r": written "```r", and runs of blank lines
  # outside code (where hidden chunks were) as one.
  knit <- function(rmd, md) {
    suppressMessages(knitr::knit(rmd, output = md, quiet = TRUE, envir = globalenv(), encoding = "UTF-8"))
    lines <- readLines(md, encoding = "UTF-8")
    lines[lines == "``` r"] <- "```r"
    fence <- cumsum(startsWith(lines, "```")) %% 2 == 1 | startsWith(lines, "```")
    blank <- lines == "" & !fence
    lines <- lines[!(blank & c(FALSE, utils::head(blank, -1)))]
    writeLines(lines, md, useBytes = TRUE)
    md
  }

  if (mode == "knit") {
    invisible(knit(args[[3]], args[[4]]))
  } else if (mode == "count") {
    cat(length(chunks(args[[3]])))
  } else if (mode == "chunk") {
    i <- as.integer(args[[4]])
    shown <- chunks(args[[3]])[[i]]
    code <- shown[-c(1, length(shown))]
    code <- code[!startsWith(code, "#>")]
    rmd <- file.path(args[[5]], sprintf("chunk-%d.Rmd", i))
    writeLines(c("```{r, include = FALSE}",
                 "knitr::opts_chunk$set(collapse = TRUE, comment = \"#>\", error = TRUE)",
                 "```", "", "```{r}", code, "```"), rmd)
    printed <- chunks(knit(rmd, sub("Rmd$", "md", rmd)))[[1]]
    if (!identical(printed, shown)) {
      message(sprintf("README.md's R chunk %d, run alone in a fresh session, prints otherwise:", i))
      diff <- tempfile()
      writeLines(shown, paste0(diff, ".shown"))
      writeLines(printed, paste0(diff, ".printed"))
      system2("diff", c("-u", paste0(diff, ".shown"), paste0(diff, ".printed")))
      quit(status = 1)
    }
  } else if (mode == "tables") {
    # A table for readers is formatted and fits on a screen.
    max_rows <- 25
    raw_number <- "(^|[^[:alnum:]_.])[-+]?[0-9]+([.][0-9]+)?[eE][-+]?[0-9]+($|[^[:alnum:]_])"
    lines <- readLines(args[[3]], encoding = "UTF-8")
    fence <- cumsum(startsWith(lines, "```")) %% 2 == 1 | startsWith(lines, "```")
    in_table <- startsWith(lines, "|") & !fence
    runs <- rle(in_table)
    ends <- cumsum(runs$lengths)
    problems <- character()
    for (k in which(runs$values)) {
      rows <- lines[(ends[[k]] - runs$lengths[[k]] + 1):ends[[k]]]
      body <- rows[-(1:2)]
      at <- sprintf("%s, the table at line %d", args[[3]], ends[[k]] - runs$lengths[[k]] + 1)
      if (length(body) > max_rows) problems <- c(problems, sprintf("%s: %d rows (more than %d)", at, length(body), max_rows))
      cells <- trimws(unlist(strsplit(body, "|", fixed = TRUE)))
      raw <- cells[grepl(raw_number, gsub("`[^`]*`", "", cells))]
      if (length(raw)) problems <- c(problems, sprintf("%s: raw scientific notation: %s", at, raw[[1]]))
    }
    if (length(problems)) {
      message(paste(problems, collapse = "\n"))
      quit(status = 1)
    }
    cat(sum(runs$values))
  } else {
    stop("no such mode: ", mode)
  }
})
