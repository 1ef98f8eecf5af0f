# The two commands of the README: `make run` and `make test`. Each installs
# what a fresh Debian machine lacks before it builds.

BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
SANITIZE ?= 0
EXAMPLE  ?= examples/hello

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
ifeq ($(SANITIZE),1)
  CMAKE_FLAGS += -DQUARL_SANITIZE=ON
endif

FUZZ_SECONDS ?= 60

.PHONY: all deps build run test asan fuzz clean

all: build

deps:
	@missing=""; \
	command -v cmake >/dev/null 2>&1 || missing="$$missing cmake"; \
	command -v bison >/dev/null 2>&1 || missing="$$missing bison"; \
	command -v c++ >/dev/null 2>&1 || missing="$$missing g++"; \
	[ -f /usr/include/gtest/gtest.h ] || missing="$$missing libgtest-dev"; \
	[ -f /usr/include/z80ex/z80ex.h ] || missing="$$missing libz80ex-dev"; \
	command -v srec_cat >/dev/null 2>&1 || missing="$$missing srecord"; \
	if [ -n "$$missing" ]; then \
	  echo "make: installing missing packages:$$missing"; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

build: deps
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_FLAGS); \
	fi
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/asm/quarl -o $(BUILD)/hello.bin -x $(BUILD)/hello.lst $(EXAMPLE)
	@echo "object: $(BUILD)/hello.bin ($$(wc -c < $(BUILD)/hello.bin) bytes), listing: $(BUILD)/hello.lst"

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	$(MAKE) test BUILD=build-asan SANITIZE=1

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

clean:
	rm -rf build build-asan build-fuzz
