# Ivrel: `make run` builds and opens the app, `make test` runs every check.
# Both install whatever is missing first (Debian/Ubuntu).

BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup setup-test setup-bench ui configure build run test check-format lint \
	unit functional e2e bench serve format clean

all: build

setup:
	@scripts/setup.sh build

setup-test:
	@scripts/setup.sh test

setup-bench:
	@scripts/setup.sh bench

ui:
	npm run --silent build

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DIVREL_WERROR=ON $(CMAKE_FLAGS) >/dev/null

build: setup ui configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/ivrel

# CI order: format, lint, type-check, unit tests, end-to-end tests.
test: setup-test ui configure
	cmake --build $(BUILD) -j $(JOBS)
	$(MAKE) --no-print-directory check-format lint unit functional e2e

check-format:
	npx prettier --check ui tests/e2e
	clang-format --dry-run -Werror $$(git ls-files 'host/*.cpp' 'host/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'tools/*.cpp')

lint:
	npx eslint ui tests/e2e
	npx tsc --noEmit -p tsconfig.json

unit:
	npx vitest run
	ctest --test-dir $(BUILD) --output-on-failure -L unit

functional:
	ctest --test-dir $(BUILD) --output-on-failure -L functional

e2e:
	node --test tests/e2e/

bench: setup-bench ui configure
	cmake --build $(BUILD) -j $(JOBS)
	bench/run.sh $(BUILD)

serve: setup ui
	npm run serve

format:
	npx prettier --write ui tests/e2e
	clang-format -i $$(git ls-files 'host/*.cpp' 'host/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'tools/*.cpp')

clean:
	rm -rf $(BUILD) dist
