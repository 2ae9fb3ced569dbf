# Short names for the usual commands; CMake does the work.
BUILD ?= build
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all test demo install clean bench test-asan fuzz fuzz-smoke

all:
	cmake -S . -B $(BUILD) -G Ninja -DQFIND_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)

# Configures, builds and runs every test, also on a build without the
# vector code.
test: all
	ctest --test-dir $(BUILD) --output-on-failure --timeout 300
	cmake -S . -B $(BUILD)-portable -G Ninja -DQFIND_WERROR=ON -DQFIND_NO_VECTOR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-portable
	ctest --test-dir $(BUILD)-portable --output-on-failure --timeout 300

# Times a Release build against wc, grep and cat on generated card lists
# (written once into build-bench/); see bench/README.md.
bench:
	python3 bench/run.py $(BENCH_FLAGS)

# Runs qfind on the sample card lists, readable on a UTF-8 terminal.
demo: all
	sh tools/demo.sh $(BUILD)/qfind samples

# bin/qfind, the manual page and the sample lists under $(PREFIX).
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# The whole test suite again with AddressSanitizer and UndefinedBehaviorSanitizer,
# built with clang, whose checks also catch arithmetic on a null pointer.
test-asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DQFIND_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++"

# Every fuzz target for FUZZ_SECONDS each (clang, libFuzzer), two at a time;
# fuzz-smoke runs FUZZ_RUNS inputs each with a fixed seed.
FUZZ_SECONDS ?= 600
FUZZ_RUNS ?= 200000
fuzz:
	fuzz/run.sh time $(FUZZ_SECONDS)

fuzz-smoke:
	fuzz/run.sh smoke $(FUZZ_RUNS)

clean:
	rm -rf $(BUILD) $(BUILD)-portable

# The Windows program, build-windows/qfind.exe, cross-built with MinGW-w64;
# its tests run it under Wine.
WINDOWS_BUILD ?= build-windows

.PHONY: windows test-windows

windows:
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DQFIND_WERROR=ON -DQFIND_TESTS=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
	cmake --build $(WINDOWS_BUILD)

test-windows: windows
	cmake --build $(WINDOWS_BUILD) --target windows_tests
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure --timeout 300 --no-tests=error
