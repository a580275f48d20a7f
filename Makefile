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

.PHONY: all deps install test test-other-rcpp check-current-r format format-check document document-check build check asan valgrind gctorture bench clean

all: install

# With LIB, Rcpp is installed into LIB even when another library has it, so
# that LIB alone loads tarnbeck.
deps:
	$(RSCRIPT) .ci/deps.R $(if $(LIB),--into-lib) Rcpp

# --clean: the build leaves no object files in the work tree.
install: deps
	$(R) CMD INSTALL --preclean --clean --no-multiarch --library='$(TARGET_LIB)' .

test: install
	$(RSCRIPT) .ci/deps.R testthat
	$(RSCRIPT) .ci/test.R

# The suite once more, built and run with the Rcpp that `make install` did
# not use (Debian's 1.0.10 or CRAN's current one).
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
document: install
	$(RSCRIPT) .ci/deps.R roxygen2
	$(RSCRIPT) -e 'roxygen2::roxygenise(roclets = c("rd", "namespace"), load_code = roxygen2::load_installed)'

# Fails when `make document` would change man/ or NAMESPACE.
document-check:
	bash .ci/document-check.sh

build:
	$(R) CMD build --no-manual .

check:
	bash .ci/check.sh

asan:
	bash .ci/asan.sh

valgrind:
	bash .ci/valgrind.sh

gctorture: install
	$(RSCRIPT) .ci/deps.R testthat
	TARNBECK_GCTORTURE=true $(RSCRIPT) .ci/test.R tests/testthat gctorture

# Peak memory in fresh processes first, then the timings and the report.
bench: install
	$(RSCRIPT) .ci/deps.R --needs=bench
	$(RSCRIPT) bench/memory.R
	$(RSCRIPT) bench/run.R

clean:
	rm -rf src/*.o src/*.so $(PKG)_*.tar.gz $(PKG).Rcheck check .lib tests/testthat/_snaps/*.new.md
