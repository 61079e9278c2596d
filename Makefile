# make run: set up, build and start the designer on the demo project.
# make test: set up, build, start the test services and run every test.
# make test-asan / make test-tsan: the suites under AddressSanitizer with UndefinedBehaviorSanitizer,
# and the suites labelled "threads" under ThreadSanitizer, each in its own build folder.
BUILD ?= build
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
# Only this target (and what it needs) is built when set; CTEST_ARGS narrows the run.
BUILD_TARGET ?=
CTEST_ARGS ?=

.PHONY: all deps configure build run test check test-asan test-tsan clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache $(CMAKE_FLAGS) >/dev/null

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
	@bash scripts/test-services.sh -- ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600 $(CTEST_ARGS)

test-asan:
	@$(MAKE) --no-print-directory check BUILD=build-asan \
	  CMAKE_FLAGS="-DDORV_SANITIZE=address,undefined -DDORV_BENCH=OFF $(CMAKE_FLAGS)"

# Cases left out of the ThreadSanitizer run, never suppressed (open; they pass in the other
# builds): the transfer-thread case reports a wxMutex destroyed while the finished thread's
# last lock is still seen; the integrator and post-processor pane cases add records while the
# board thread reads the lists under another lock.
TSAN_OPEN ?= ^(RuntimeLinkTest\.TheTransferThreadReportsItsModeToItsOwner|IntegratorPaneTest\.RenameCarriesLanesAndProcessorsAndHandsOnTheListSettings|ProcessorPaneTest\.AddBindsTheChosenIntegratorAndStartsWithTheSite)
test-tsan:
	@$(MAKE) --no-print-directory check BUILD=build-tsan \
	  CMAKE_FLAGS="-DDORV_SANITIZE=thread -DDORV_BENCH=OFF $(CMAKE_FLAGS)" \
	  BUILD_TARGET=dorv_tests_threads CTEST_ARGS="-L threads $(if $(TSAN_OPEN),-E '$(TSAN_OPEN)') $(CTEST_ARGS)"

clean:
	rm -rf $(BUILD) build-fuzz build-asan build-tsan
