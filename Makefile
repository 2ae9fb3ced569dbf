# Short names for the usual commands; CMake does the work.
BUILD ?= build
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all test demo install clean

all:
	cmake -S . -B $(BUILD) -G Ninja -DQFIND_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)

# Configures, builds and runs every test.
test: all
	ctest --test-dir $(BUILD) --output-on-failure --timeout 300

# Runs qfind on the sample card lists, readable on a UTF-8 terminal.
demo: all
	sh tools/demo.sh $(BUILD)/qfind samples

# bin/qfind, the manual page and the sample lists under $(PREFIX).
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
