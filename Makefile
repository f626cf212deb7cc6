# The whole set-up on a Debian 12 machine: `make run` opens the workbench, `make test` runs every
# test. Both first install the missing Debian packages listed in packages.txt.
BUILD_DIR := build
JOBS ?= $(shell nproc)
# The build tree's own makefiles need not announce every directory they enter.
MAKEFLAGS += --no-print-directory

.PHONY: all setup configure build window run screenshot test test-fast tests bench deb unit-static unit-image clean

all: build

setup:
	@scripts/install-packages.sh packages.txt

# One configuration serves every target below; each builds only the targets it needs.
configure: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

# The programs and everything installed beside them, no test and no benchmark.
build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target programs

# The window alone (with its print module): what `make run` runs.
window: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target window

run: window
	@./$(BUILD_DIR)/roundbench

# The window as it opens, drawn on a private Xvfb display at 96 dpi, saved as docs/screenshot.png.
screenshot: window
	@scripts/screenshot.sh ./$(BUILD_DIR)/roundbench docs/screenshot.png

# The programs and the tests (the benchmarks are left to `make bench`).
tests: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: tests
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Everything but the tests labelled slow.
test-fast: tests
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -LE slow

bench: build
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@scripts/run-benchmarks.sh $(BUILD_DIR)

# roundbench-unit alone, static, without Qt: build/roundbench-unit (x86-64), build/i386/roundbench-unit.
unit-static: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target unit-static

# The unit check as a multiboot kernel and a bootable CD for PC emulators: build/roundbench-unit.elf,
# build/roundbench-unit.iso.
unit-image: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target unit-image

# The Debian packages of everything `cmake --install` installs: build/roundbench_VERSION_amd64.deb
# (the window) and build/roundbench-cli_VERSION_amd64.deb (the command line, no Qt).
deb: build
	@cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR)
