# Top-level entry points. Every target installs what is missing first.
#   make run    - install, build, start the app
#   make test   - install, build, run every test
#   make bench  - install, build, run the benchmarks
#   make fuzz   - install, build the libFuzzer targets with clang, run each for FUZZ_SECONDS
#   make lint   - install, build, then clang-format and clang-tidy over the C++ sources, ESLint and
#                 Prettier over the web UI (clang-tidy runs LINT_JOBS files at a time)
#   make format - clang-format and Prettier rewrite the files in place
BUILD ?= build
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
LINT_JOBS ?= $(JOBS)
CMAKE_FLAGS ?=

.PHONY: all deps ui configure build test run bench fuzz lint format clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

# The web UI alone (npm packages and pages); `build` does it too.
ui: configure
	@cmake --build $(BUILD) --target velto_web_ui

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@bash scripts/run-tests.sh $(BUILD)

run: build
	@bash scripts/run-app.sh $(BUILD)

# The benchmark programs build only when asked for (the CMake option VELTO_BUILD_BENCH).
bench: override CMAKE_FLAGS += -DVELTO_BUILD_BENCH=ON
bench: build
	@bash scripts/run-bench.sh $(BUILD)

lint: build
	@bash scripts/lint.sh --build $(BUILD) -j $(LINT_JOBS) all

format: ui
	@bash scripts/lint.sh format

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DVELTO_FUZZ=ON -DVELTO_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
