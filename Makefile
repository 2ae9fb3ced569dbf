# Short names for the usual commands; CMake does the work.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all test demo clean test-asan fuzz fuzz-smoke

all:
	cmake -S . -B $(BUILD) -G Ninja -DQFIND_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)

# Configures, builds and runs every test.
test: all
	ctest --test-dir $(BUILD) --output-on-failure --timeout 300

# The whole test suite again with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DQFIND_SANITIZE=ON"

# Every fuzz target for FUZZ_SECONDS each (clang, libFuzzer), two at a time;
# fuzz-smoke runs FUZZ_RUNS inputs each with a fixed seed.
FUZZ_SECONDS ?= 600
FUZZ_RUNS ?= 200000
fuzz:
	fuzz/run.sh time $(FUZZ_SECONDS)

fuzz-smoke:
	fuzz/run.sh smoke $(FUZZ_RUNS)

clean:
	rm -rf $(BUILD)
