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
