# Everyday targets. `make install` and `make test` do all the set-up a fresh
# R machine needs; the rest are for developers and CI.
R       ?= R
RSCRIPT ?= Rscript
PKG     := tarnbeck
VERSION := $(shell sed -n 's/^Version: *//p' DESCRIPTION)
TARBALL := $(PKG)_$(VERSION).tar.gz

# The library that dependencies and the package are installed into, and that
# every target loads them from first: LIB when given (created if missing),
# else R's first writable library, or the personal one.
LIB ?=
TARGET_LIB := $(if $(LIB),$(shell mkdir -p '$(LIB)' && cd '$(LIB)' && pwd),$(shell $(RSCRIPT) .ci/lib.R))
export R_LIBS := $(TARGET_LIB)$(if $(R_LIBS),:$(R_LIBS),)

.PHONY: all deps install test test-other-rcpp check-current-r format format-check document document-check build check asan torture valgrind gctorture bench clean
.PHONY: readme readme-check bench-plot
.PHONY: site site-check

all: install

# With LIB, Rcpp is installed into LIB even when another library has it, so
# that LIB alone loads tarnbeck.
deps:
	$(RSCRIPT) .ci/deps.R $(if $(LIB),--into-lib) Rcpp

# The installed copy's DESCRIPTION stands for the install: the package is
# built again only when a file it is built from is newer (nothing is
# compiled against Rcpp, which the library finds at run time). --clean: the
# build leaves no object files in the work tree.
INSTALLED := $(TARGET_LIB)/$(PKG)/DESCRIPTION
SOURCES := DESCRIPTION NAMESPACE $(wildcard R/*.R man/*.Rd src/*.cpp src/*.h src/*.c src/Makevars*)

# Says so when there was nothing to do: JUST_INSTALLED is set only when the
# install's recipe is expanded, which make does before this one's.
install: $(INSTALLED)
	@echo "tarnbeck $(VERSION) $(if $(JUST_INSTALLED),installed,is up to date) in $(TARGET_LIB)"

# Without LIB, said here, where something is installed, rather than by every
# target: make clean and make build install nothing into it.
$(INSTALLED): $(SOURCES) | deps
	$(eval JUST_INSTALLED := yes)
	$(if $(LIB),,@echo "make: no LIB given; installing into $(TARGET_LIB) (the first writable library R searches, else your personal one); LIB=/path/to/library chooses another")
	$(R) CMD INSTALL --preclean --clean --no-multiarch --library='$(TARGET_LIB)' .
	touch '$@'

# The suggested packages the tests use, so that none of them is skipped for
# want of one (as on CRAN's check machines).
TEST_SUGGESTS := testthat data.table lobstr purrr stringi

test: install
	$(RSCRIPT) .ci/deps.R $(TEST_SUGGESTS)
	$(RSCRIPT) .ci/test.R

# The suite once more, with the Rcpp that `make install` did not use
# (Debian's 1.0.10 or CRAN's current one) found first: the entry points the
# library looks up in Rcpp at run time are that Rcpp's.
test-other-rcpp:
	bash .ci/other-rcpp.sh

# The suite, the CRAN check and a clang build on Debian's R 4.5 and R 4.6,
# in root file systems kept in TARNBECK_ROOTS (needs root; see the script).
check-current-r:
	bash .ci/current-r.sh

# The C++ sources in the style of .clang-format, as Debian's clang-format 14
# (package clang-format) writes it: other versions lay out some lines
# differently, so they are refused.
CLANG_FORMAT ?= $(shell command -v clang-format-14 || command -v clang-format)
CLANG_FORMAT_OK = $(CLANG_FORMAT) --version 2>/dev/null | grep -q 'clang-format version 14\.' || \
	{ echo "make format needs clang-format 14 (Debian's clang-format package); found: $(or $(CLANG_FORMAT),none)" >&2; exit 1; }

format:
	@$(CLANG_FORMAT_OK)
	$(CLANG_FORMAT) -i src/*.cpp src/*.h

# Fails, showing the difference, when `make format` would change src/.
format-check:
	@$(CLANG_FORMAT_OK)
	@status=0; for f in src/*.cpp src/*.h; do \
	  $(CLANG_FORMAT) "$$f" | diff -u "$$f" - || status=1; \
	done; \
	if [ $$status -ne 0 ]; then echo "src/ is not as make format leaves it" >&2; fi; \
	exit $$status

# Documents the installed package, so that roxygen2 needs no build tools.
# ROXYGEN_LIB: a library searched first for roxygen2 (document-check puts
# there the version DESCRIPTION records).
ROXYGEN_LIB ?=
ROXYGEN_LIBS := $(if $(ROXYGEN_LIB),$(ROXYGEN_LIB):)$(R_LIBS)
document: install
	R_LIBS='$(ROXYGEN_LIBS)' $(RSCRIPT) .ci/deps.R roxygen2
	R_LIBS='$(ROXYGEN_LIBS)' $(RSCRIPT) -e 'roxygen2::roxygenise(roclets = c("rd", "namespace"), load_code = roxygen2::load_installed)'

# Fails when `make document` would change man/ or NAMESPACE, made with the
# roxygen2 version DESCRIPTION records.
document-check:
	bash .ci/document-check.sh

# README.md knitted from README.Rmd in a fresh R session that finds tarnbeck
# only through .libPaths() set to this library (see .ci/readme.sh).
readme: install
	$(RSCRIPT) .ci/deps.R --into-lib --needs=readme
	bash .ci/readme.sh knit '$(TARGET_LIB)'

# Fails when README.md is not what `make readme` makes, or when one of its
# R chunks run alone in a fresh session does not print what README.md shows.
readme-check: install
	$(RSCRIPT) .ci/deps.R --into-lib --needs=readme
	bash .ci/readme.sh check '$(TARGET_LIB)'

# R CMD build installs the package to build the vignette, which knitr and
# rmarkdown render with pandoc: the R packages are installed when missing,
# pandoc is system software and only looked for.
build: deps
	$(RSCRIPT) .ci/deps.R knitr rmarkdown
	@$(RSCRIPT) -e 'quit(status = !rmarkdown::pandoc_available("1.12.3"))' || \
	  { echo "make build needs pandoc (1.12.3 or later) to build the vignette: it is system software, not an R package (Debian: apt-get install pandoc)" >&2; exit 1; }
	$(R) CMD build --no-manual .

check:
	bash .ci/check.sh

asan:
	bash .ci/asan.sh

# A build whose every point where R code may run mid-call calls a hook that
# the tests set, with the sanitizers: see .ci/torture.sh.
torture:
	bash .ci/torture.sh

valgrind:
	bash .ci/valgrind.sh

gctorture: install
	$(RSCRIPT) .ci/deps.R testthat
	TARNBECK_GCTORTURE=true $(RSCRIPT) .ci/test.R tests/testthat gctorture

# Peak memory in fresh processes first, then the timings and the report,
# the cost of one call, README's cluster example and its interrupt paths,
# each script's time in seconds after it. Pin it to idle cores for steady
# timings (taskset -c 12-14 make bench).
bench: install
	$(RSCRIPT) .ci/deps.R --needs=bench
	@for script in memory run per-call parallel interrupts; do \
	  start=$$(date +%s); echo "$(RSCRIPT) bench/$$script.R"; \
	  $(RSCRIPT) bench/$$script.R || exit 1; \
	  echo "bench/$$script.R: $$(($$(date +%s) - start)) s"; \
	done

# The figures and bench/RESULTS.md again from the committed CSV files,
# without timing anything.
bench-plot: install
	$(RSCRIPT) .ci/deps.R --needs=bench
	TARNBECK_BENCH_REPORT_ONLY=true $(RSCRIPT) bench/run.R

# The pkgdown website, in docs/ (not in git, nor in the tarball).
site: install
	bash .ci/site.sh

# The site built in a fresh clone of HEAD and looked at in headless Chromium:
# screenshots, every internal link and image, every example's output.
site-check:
	bash .ci/site-check.sh

clean:
	rm -rf src/*.o src/*.so $(PKG)_*.tar.gz $(PKG).Rcheck check .lib tests/testthat/_snaps/*.new.md
