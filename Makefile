# Short names for the usual commands; CMake does the work.
#
# make, make demo, make install and make package need a compiler, CMake and
# Ninja only; make test also builds the tests (GoogleTest, Python 3).
# BUILD_TYPE=Debug gives a debug build of any of them (in a build directory
# of its own, say BUILD=build-debug, so as not to replace the fast build).
BUILD ?= build
BUILD_TYPE ?= Release
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all test demo install package clean bench test-asan fuzz fuzz-smoke

all:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQFIND_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)

# Configures, builds and runs every test, also on a build without the
# vector code. The tests stay switched on in $(BUILD) afterwards.
test:
	sh tools/install-needed.sh test
	$(MAKE) all CMAKE_FLAGS="-DQFIND_TESTS=ON $(CMAKE_FLAGS)"
	ctest --test-dir $(BUILD) --output-on-failure --timeout 300
	cmake -S . -B $(BUILD)-portable -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQFIND_WERROR=ON \
	  -DQFIND_TESTS=ON -DQFIND_NO_VECTOR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-portable
	ctest --test-dir $(BUILD)-portable --output-on-failure --timeout 300

# Times Release builds against wc, grep, rg, cat and iconv on generated card lists
# (written once into build-bench/); see bench/README.md.
bench:
	python3 bench/run.py $(BENCH_FLAGS)

# Runs qfind on the sample card lists, readable on a UTF-8 terminal, with
# the line editor when its header can be installed.
demo:
	sh tools/install-needed.sh demo
	$(MAKE) all
	sh tools/demo.sh $(BUILD)/qfind samples

# The programs (stripped), the manual pages, the sample lists and the
# documents under $(PREFIX).
install: all
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# $(BUILD)/qfind_VERSION_amd64.deb, a Debian package of what make install
# installs, for /usr.
package: all
	cd $(BUILD) && cpack -G DEB

# The whole test suite again with AddressSanitizer and UndefinedBehaviorSanitizer,
# built with clang, whose checks also catch arithmetic on a null pointer.
test-asan:
	sh tools/install-needed.sh asan
	$(MAKE) test BUILD=build-asan BUILD_TYPE=Debug CMAKE_FLAGS="-DQFIND_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++"

# Every fuzz target for FUZZ_SECONDS each (clang, libFuzzer), two at a time;
# fuzz-smoke runs FUZZ_RUNS inputs each with a fixed seed.
FUZZ_SECONDS ?= 600
FUZZ_RUNS ?= 200000
fuzz:
	sh tools/install-needed.sh asan
	fuzz/run.sh time $(FUZZ_SECONDS)

fuzz-smoke:
	sh tools/install-needed.sh asan
	fuzz/run.sh smoke $(FUZZ_RUNS)

# Every build directory that a target of this file makes.
clean:
	rm -rf $(BUILD) $(BUILD)-portable build-asan build-asan-portable build-fuzz build-bench \
	  $(WINDOWS_BUILD)

# The Windows program, build-windows/qfind.exe, cross-built with MinGW-w64;
# its tests run it under Wine.
WINDOWS_BUILD ?= build-windows

.PHONY: windows test-windows package-windows

windows:
	sh tools/install-needed.sh windows
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQFIND_WERROR=ON -DQFIND_TESTS=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
	cmake --build $(WINDOWS_BUILD)

test-windows: windows
	cmake --build $(WINDOWS_BUILD) --target windows_tests
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure --timeout 300 --no-tests=error

# $(WINDOWS_BUILD)/qfind-VERSION-win64.zip: qfind.exe, the README, the card
# list guide, the sample lists and the copyright notice in one folder.
package-windows: windows
	cd $(WINDOWS_BUILD) && cpack -G ZIP
