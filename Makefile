# The two commands a new user needs: `make run` and `make test`.
# Both install the Debian packages that are missing, configure and build first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
CMAKE_GEN  := -G Ninja
JOBS       ?= $(shell nproc)

.PHONY: all deps configure build run test test-main test-asan bench fuzz screenshots package clean

all: build

# `make deps` always checks the packages; the other targets run the installer only
# on a machine where it has not run yet (or after the list of packages changed),
# which the stamp in the build folder records.
DEPS_STAMP := $(BUILD)/.deps-installed

deps:
	@scripts/install-deps.sh
	@mkdir -p $(BUILD) && touch $(DEPS_STAMP)

$(DEPS_STAMP): scripts/install-deps.sh
	@scripts/install-deps.sh
	@mkdir -p $(BUILD) && touch $@

$(BUILD)/build.ninja: | $(DEPS_STAMP)
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release

configure: $(DEPS_STAMP) $(BUILD)/build.ninja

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

$(ASAN_BUILD)/build.ninja: | $(DEPS_STAMP)
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUILLET_SANITIZE=ON -DQUILLET_BUILD_GUI=OFF -DQUILLET_BUILD_BENCH=OFF

test-asan: $(DEPS_STAMP) $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE no-sanitizer

bench: build
	bench/run.sh $(BUILD)

$(FUZZ_BUILD)/build.ninja: | $(DEPS_STAMP)
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUILLET_BUILD_FUZZ=ON -DQUILLET_BUILD_GUI=OFF -DQUILLET_BUILD_BENCH=OFF -DQUILLET_BUILD_TESTS=OFF

fuzz: $(DEPS_STAMP) $(FUZZ_BUILD)/build.ninja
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
