# The two commands a new user needs: `make run` and `make test`.
# Both install the Debian packages that are missing, configure and build first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
CMAKE_GEN  := -G Ninja
JOBS       ?= $(shell nproc)

.PHONY: all deps configure build run test test-main test-asan bench fuzz screenshots package clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/bin/quillet ]; then exec $(BUILD)/bin/quillet; \
	 else exec $(BUILD)/bin/quillet-cli --help; fi

# The whole suite: the release build, then the core and command-line tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer.
test: test-main test-asan

test-main: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUILLET_SANITIZE=ON -DQUILLET_BUILD_GUI=OFF -DQUILLET_BUILD_BENCH=OFF

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE no-sanitizer

bench: build
	bench/run.sh $(BUILD)

$(FUZZ_BUILD)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUILLET_BUILD_FUZZ=ON -DQUILLET_BUILD_GUI=OFF -DQUILLET_BUILD_BENCH=OFF -DQUILLET_BUILD_TESTS=OFF

fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@echo "Fuzz targets are in $(FUZZ_BUILD)/bin; run one with: $(FUZZ_BUILD)/bin/<target> fuzz/corpus/<target>"

# Pictures of the main window in each language, under docs/.
screenshots: build
	scripts/screenshots.sh $(BUILD)

# The Debian package quillet_<version>_amd64.deb, in this folder; install it with
# `apt install ./quillet_*.deb`.
package: build
	cd $(BUILD) && cpack -G DEB
	cp $(BUILD)/quillet_*.deb .

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
