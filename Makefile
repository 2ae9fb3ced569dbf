# Short names for the usual commands; CMake does the work.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all test demo clean

all:
	cmake -S . -B $(BUILD) -G Ninja -DQFIND_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)

# Configures, builds and runs every test.
test: all
	ctest --test-dir $(BUILD) --output-on-failure --timeout 300

clean:
	rm -rf $(BUILD)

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
