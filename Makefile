# The two commands of the README: `make run` and `make test`. Each installs
# what a fresh Debian machine lacks before it builds: `make run`, `make
# install` and `make package` only what the programs need, `make test` the
# test libraries and tools as well.

BUILD    ?= build
# The package's own build: trained (profile-guided), so that the plain
# build of `make run` and `make test` never pays for the training.
RELEASE  ?= build-release
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
SANITIZE ?= 0
EXAMPLE  ?= examples/hello
PREFIX   ?= /usr/local
DESTDIR  ?=
# make install strips the programs; INSTALL_STRIP= keeps their symbols.
INSTALL_STRIP ?= --strip
# The static programs of the Linux release archive, trained like the
# package's, and the Windows build whose .exe files the zip takes.
STATIC   ?= build-static
WINDOWS  ?= build-windows
# Release builds are dated by the last commit, so that two builds of one
# commit give the same package and archives.
EPOCH    := $(or $(SOURCE_DATE_EPOCH),$(shell git log -1 --format=%ct 2>/dev/null))
VERSION  := $(shell grep -m1 '^project' CMakeLists.txt | grep -o 'VERSION [0-9.]*' | cut -d' ' -f2)
DEB       = $(RELEASE)/quarl_$(VERSION)_$(shell dpkg --print-architecture 2>/dev/null || echo amd64).deb

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
ifeq ($(SANITIZE),1)
  CMAKE_FLAGS += -DQUARL_SANITIZE=ON
endif

FUZZ_SECONDS ?= 60
PGO ?= ON
# Where the npm packages of the tests go (the SARIF multitool).
NPMDIR ?= $(HOME)/.cache/quarl/npm

.PHONY: all deps testdeps releasedeps configure testconfigure programs build run install package lintian \
	archives release release-test test asan fuzz layers clean windeps windows test-windows

all: build

# Installs the packages named on standard input that are missing, one a
# line: the package, then the command that tells whether it is there.
APT_MISSING = missing=""; \
	while read -r pkg check; do \
	  sh -c "$$check" >/dev/null 2>&1 || missing="$$missing $$pkg"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "make: installing missing packages:$$missing"; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

# What building the programs needs.
deps:
	@printf '%s\n' \
	  'cmake command -v cmake' \
	  'bison command -v bison' \
	  'g++ command -v c++' \
	  | { $(APT_MISSING); }

# What the tests need besides.
testdeps: deps
	@printf '%s\n' \
	  'libgtest-dev test -f /usr/include/gtest/gtest.h' \
	  'libz80ex-dev test -f /usr/include/z80ex/z80ex.h' \
	  'srecord command -v srec_cat' \
	  'groff-base command -v groff' \
	  'strace command -v strace' \
	  'z80dasm command -v z80dasm' \
	  'python3 command -v python3' \
	  'neovim command -v nvim' \
	  'nodejs command -v node' \
	  'npm command -v npm' \
	  'unzip command -v unzip' \
	  | { $(APT_MISSING); }
	@if [ ! -x $(NPMDIR)/node_modules/.bin/sarif-multitool ]; then \
	  echo "make: installing the SARIF multitool (npm) in $(NPMDIR)"; \
	  mkdir -p $(NPMDIR) && npm install --prefix $(NPMDIR) --no-audit --no-fund --loglevel=error \
	    @microsoft/sarif-multitool@5.7.0 || echo "make: the SARIF multitool could not be installed"; \
	fi

# What the release archives and their test need besides.
releasedeps: deps
	@printf '%s\n' \
	  'python3 command -v python3' \
	  'groff-base command -v groff' \
	  'unzip command -v unzip' \
	  | { $(APT_MISSING); }

# A new build folder starts without the tests; `make test` turns them on.
configure: deps
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) $(GENERATOR) -DBUILD_TESTING=OFF $(CMAKE_FLAGS); \
	fi

# The programs and the compressed pages and documents that install with them.
programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target installable

testconfigure: testdeps
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_FLAGS); \
	elif grep -q '^BUILD_TESTING:BOOL=OFF' $(BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(BUILD) -DBUILD_TESTING=ON; \
	fi

build: testconfigure
	cmake --build $(BUILD) -j $(JOBS)

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target quarl
	$(BUILD)/asm/quarl -o $(BUILD)/hello.bin -x $(BUILD)/hello.lst $(EXAMPLE)
	@echo "object: $(BUILD)/hello.bin ($$(wc -c < $(BUILD)/hello.bin) bytes), listing: $(BUILD)/hello.lst"

# PREFIX and DESTDIR as usual: make install PREFIX=/usr DESTDIR=/tmp/stage
install: programs
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" $(INSTALL_STRIP)

# A trained release build in folder $(1) with the options $(2), its
# settings applied again each time (the generator only to a new folder).
# PGO=OFF builds it untrained: CI checks the package's form with lintian
# without paying for the training, which changes no file's place.
# The build of the instrumented quarl inside it takes its job count from
# CMAKE_BUILD_PARALLEL_LEVEL.
RELEASE_BUILD = \
	if [ -f $(1)/CMakeCache.txt ]; then g=""; else g="$(GENERATOR)"; fi; \
	cmake -S . -B $(1) $$g -DBUILD_TESTING=OFF -DQUARL_PGO=$(PGO) -DQUARL_REPRODUCIBLE=ON $(2) && \
	CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) cmake --build $(1) -j $(JOBS) --target installable

# The Debian package, in $(RELEASE): linked dynamically, as Debian wants
# (cmake/packaging.cmake says why).
package: deps
	@$(call RELEASE_BUILD,$(RELEASE),-DQUARL_STATIC=OFF)
	cd $(RELEASE) && $(if $(EPOCH),SOURCE_DATE_EPOCH=$(EPOCH)) cpack -G DEB

# lintian on the package: any error or warning fails.
lintian: package
	@printf '%s\n' 'lintian command -v lintian' | { $(APT_MISSING); }
	lintian --fail-on error,warning $(DEB)

# The archive of the static Linux programs and, when $(WINDOWS) holds a
# Windows build of these sources (make windows), the zip of its programs,
# each with its .sha256, in $(RELEASE).
archives: releasedeps
	@[ -n "$(EPOCH)" ] || { echo "make: the archives need SOURCE_DATE_EPOCH or a git checkout"; exit 1; }
	@$(call RELEASE_BUILD,$(STATIC),-DQUARL_STATIC=ON)
	@[ -f $(WINDOWS)/release-files.txt ] || \
	  echo "make: no Windows build of these sources in $(WINDOWS): the zip is left out (make windows builds it)"
	SOURCE_DATE_EPOCH=$(EPOCH) python3 packaging/release.py --out $(RELEASE) \
	  --need $(STATIC)/release-files.txt --may $(WINDOWS)/release-files.txt

# The package and the archives, each with its .sha256.
release: package archives
	SOURCE_DATE_EPOCH=$(EPOCH) python3 packaging/release.py --out $(RELEASE) --checksum $(DEB)

# The archives built again from a copy of these sources in another folder
# are the same bytes, and they hold what they should.
release-test: archives
	bash tests/release/rebuild.sh $(RELEASE) $(VERSION) $(EPOCH)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	$(MAKE) test BUILD=build-asan SANITIZE=1

# The layers as shared libraries linked with -z defs: a call from a layer
# to one above it fails to link. Unoptimised and without the tests, as only
# the link is checked.
layers: deps
	@if [ ! -f build-layers/CMakeCache.txt ]; then \
	  cmake -S . -B build-layers $(GENERATOR) -DQUARL_LAYER_CHECK=ON -DQUARL_PGO=OFF \
	    -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0; \
	fi
	cmake --build build-layers -j $(JOBS) --target quarl

# A short libFuzzer run over the whole assembler, seeded with the examples
# and the sources of the end-to-end cases. Needs clang and its runtime.
fuzz:
	@if ! command -v clang++ >/dev/null 2>&1 || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then \
	  echo "make: installing clang and its fuzzer runtime"; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-dev; \
	fi
	@if [ ! -f build-fuzz/CMakeCache.txt ]; then \
	  CC=clang CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) -DQUARL_FUZZ=ON -DQUARL_SANITIZE=ON; \
	fi
	cmake --build build-fuzz -j $(JOBS) --target fuzz_assemble
	rm -rf build-fuzz/corpus && tests/fuzz/seeds.sh build-fuzz/corpus
	cd build-fuzz && if ./fuzz_assemble -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -timeout=10 \
	  -rss_limit_mb=2048 -print_final_stats=1 corpus < /dev/null > fuzz.log 2>&1; \
	then grep -E '^stat::number_of_executed_units|^Done' fuzz.log; \
	else tail -60 fuzz.log; echo "make: the fuzzer found a fault (build-fuzz/fuzz.log, crash-* files)"; exit 1; fi

# The Windows programs, cross-built with MinGW-w64 in $(WINBUILD): every
# program the project defines, each linked statically so that it runs
# alone (asm/quarl.exe, stamp/stampgen.exe, with their debugging
# information), and the same installed stripped in $(WINBUILD)/dist
# (bin/*.exe, the manual pages, the licence), ready to ship.
WINBUILD ?= build-windows

windeps: deps
	@printf '%s\n' \
	  'g++-mingw-w64-x86-64-posix command -v x86_64-w64-mingw32-g++-posix' \
	  | { $(APT_MISSING); }

windows: windeps
	@if [ ! -f $(WINBUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(WINBUILD) $(GENERATOR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake \
	    -DBUILD_TESTING=OFF; \
	fi
	cmake --build $(WINBUILD) -j $(JOBS)
	cmake --install $(WINBUILD) --prefix $(CURDIR)/$(WINBUILD)/dist --strip

# The end-to-end tests and cases with the Windows programs under Wine
# (tests/windows/run.sh), against the same expectations as on Linux; the
# case runner and the emulators are this machine's, from $(BUILD).
test-windows: windows testconfigure
	@printf '%s\n' \
	  'wine command -v wine' \
	  'wine64 test -x /usr/lib/wine/wine64' \
	  | { $(APT_MISSING); }
	cmake --build $(BUILD) -j $(JOBS) --target caserunner traprun emutest
	cmake --build $(WINBUILD) -j $(JOBS) --target unit_files
	bash tests/windows/run.sh $(WINBUILD) $(BUILD) .

clean:
	rm -rf build build-asan build-fuzz build-release build-layers build-windows build-static
