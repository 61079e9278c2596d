# make run: set up, build and start the designer on the demo project.
# make test: set up, build, start the test services and run every test.
# make test-asan / make test-tsan: the suites under AddressSanitizer with UndefinedBehaviorSanitizer,
# and the suites labelled "threads" under ThreadSanitizer, each in its own build folder.
BUILD ?= build
JOBS ?= $(shell nproc)
# Most cases wait on sockets, servers, processes and clocks for part of their time: three cases
# a processor keep the processors busy (on two processors the ThreadSanitizer suites used 80 % of
# them at four cases at once and all of them at six).
TEST_JOBS ?= $(shell echo $$(( $$(nproc) * 3 )))
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
# Only this target (and what it needs) is built when set; CTEST_ARGS narrows the run.
BUILD_TARGET ?=
CTEST_ARGS ?=

.PHONY: all deps configure build run test check test-asan test-tsan build-asan build-tsan clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) $(if $(BUILD_TARGET),--target $(BUILD_TARGET))

run: build
	@bash scripts/run-designer.sh $(BUILD)

# The fuzzers run first so that CTest's summary closes the output.
test: build
	@bash scripts/run-fuzzers.sh
	@$(MAKE) --no-print-directory check

# The suites alone, without the fuzzers.
check: build
	@bash scripts/test-services.sh -- ctest --test-dir $(BUILD) --output-on-failure -j $(TEST_JOBS) --timeout 600 $(CTEST_ARGS)

# The sanitizer trees copy the normal tree's character model (the same images give the same
# model) rather than train it again with instrumented code.
OCR_MODEL = $(wildcard $(CURDIR)/build/bin/ocr.dat)
ASAN_VARS = BUILD=build-asan \
  CMAKE_FLAGS="-DDORV_SANITIZE=address,undefined -DDORV_BENCH=OFF -DDORV_OCR_MODEL=$(OCR_MODEL) $(CMAKE_FLAGS)"

# Cases left out of the ThreadSanitizer run, never suppressed (open; they pass in the other
# builds): none now.
TSAN_OPEN ?=
TSAN_VARS = BUILD=build-tsan \
  CMAKE_FLAGS="-DDORV_SANITIZE=thread -DDORV_BENCH=OFF -DDORV_OCR_MODEL=$(OCR_MODEL) $(CMAKE_FLAGS)" \
  BUILD_TARGET=dorv_tests_threads

test-asan:
	@$(MAKE) --no-print-directory check $(ASAN_VARS)
build-asan:
	@$(MAKE) --no-print-directory build $(ASAN_VARS)

test-tsan:
	@$(MAKE) --no-print-directory check $(TSAN_VARS) \
	  CTEST_ARGS="-L threads $(if $(TSAN_OPEN),-E '$(TSAN_OPEN)') $(CTEST_ARGS)"
build-tsan:
	@$(MAKE) --no-print-directory build $(TSAN_VARS)

clean:
	rm -rf $(BUILD) build-fuzz build-asan build-tsan
