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

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
ifeq ($(SANITIZE),1)
  CMAKE_FLAGS += -DQUARL_SANITIZE=ON
endif

FUZZ_SECONDS ?= 60
# Where the npm packages of the tests go (the SARIF multitool).
NPMDIR ?= $(HOME)/.cache/quarl/npm

.PHONY: all deps testdeps configure testconfigure programs build run install package test asan fuzz layers clean \
	windeps windows test-windows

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
	  | { $(APT_MISSING); }
	@if [ ! -x $(NPMDIR)/node_modules/.bin/sarif-multitool ]; then \
	  echo "make: installing the SARIF multitool (npm) in $(NPMDIR)"; \
	  mkdir -p $(NPMDIR) && npm install --prefix $(NPMDIR) --no-audit --no-fund --loglevel=error \
	    @microsoft/sarif-multitool@5.7.0 || echo "make: the SARIF multitool could not be installed"; \
	fi

# A new build folder starts without the tests; `make test` turns them on.
configure: deps
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) $(GENERATOR) -DBUILD_TESTING=OFF $(CMAKE_FLAGS); \
	fi

programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target quarl stampgen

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
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, in $(RELEASE).
package: deps
	@if [ ! -f $(RELEASE)/CMakeCache.txt ]; then \
	  cmake -S . -B $(RELEASE) $(GENERATOR) -DBUILD_TESTING=OFF -DQUARL_PGO=ON; \
	fi
	cmake --build $(RELEASE) -j $(JOBS) --target quarl stampgen
	cd $(RELEASE) && cpack -G DEB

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
	rm -rf build build-asan build-fuzz build-release build-layers build-windows
