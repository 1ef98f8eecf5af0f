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

.PHONY: all deps build run test asan clean

all: build

deps:
	@missing=""; \
	command -v cmake >/dev/null 2>&1 || missing="$$missing cmake"; \
	command -v bison >/dev/null 2>&1 || missing="$$missing bison"; \
	command -v c++ >/dev/null 2>&1 || missing="$$missing g++"; \
	[ -f /usr/include/gtest/gtest.h ] || missing="$$missing libgtest-dev"; \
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

clean:
	rm -rf build build-asan
