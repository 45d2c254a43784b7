# Ivrel: `make run` builds and opens the app, `make test` runs every check.
# Both install whatever is missing first (Debian/Ubuntu).

BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
CXX_SOURCES = $(shell git ls-files 'host/*.cpp' 'host/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'tools/*.cpp')

.PHONY: all setup setup-test setup-bench ui configure build run test check-format lint \
	unit functional packaging e2e bench serve format clean install uninstall deb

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

# CI order: format, lint, type-check, unit tests, functional and packaging tests,
# end-to-end tests.
test: setup-test ui configure
	cmake --build $(BUILD) -j $(JOBS)
	$(MAKE) --no-print-directory check-format lint unit functional packaging e2e

check-format:
	npx prettier --check ui tests/e2e
	clang-format --dry-run -Werror $(CXX_SOURCES)

lint:
	npx eslint ui tests/e2e
	npx tsc --noEmit -p tsconfig.json

unit:
	npx vitest run
	ctest --test-dir $(BUILD) --output-on-failure -L unit

functional:
	ctest --test-dir $(BUILD) --output-on-failure -L functional

# The AppStream entry, the manual pages, and the Debian package built,
# installed and purged (into this machine when run as root).
packaging:
	ctest --test-dir $(BUILD) --output-on-failure -L packaging

e2e:
	node --test tests/e2e/

bench: setup-bench ui configure
	cmake --build $(BUILD) -j $(JOBS)
	bench/run.sh $(BUILD)

serve: setup ui
	npm run serve

# PREFIX (default /usr/local) and DESTDIR as usual.
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)
	-[ -n "$(DESTDIR)" ] || gtk4-update-icon-cache -q -t -f $(PREFIX)/share/icons/hicolor
	-[ -n "$(DESTDIR)" ] || update-desktop-database -q $(PREFIX)/share/applications

# The Debian package of this build, in $(BUILD)/packages/.
deb: build
	cpack -G DEB --config $(BUILD)/CPackConfig.cmake

uninstall:
	rm -f $(DESTDIR)$(PREFIX)/bin/ivrel $(DESTDIR)$(PREFIX)/bin/ivrel-bridge \
		$(DESTDIR)$(PREFIX)/share/applications/app.ivrel.Ivrel.desktop \
		$(DESTDIR)$(PREFIX)/share/metainfo/app.ivrel.Ivrel.metainfo.xml \
		$(DESTDIR)$(PREFIX)/share/man/man1/ivrel.1.gz \
		$(DESTDIR)$(PREFIX)/share/man/man1/ivrel-bridge.1.gz \
		$(foreach s,32x32 128x128 256x256,$(DESTDIR)$(PREFIX)/share/icons/hicolor/$(s)/apps/app.ivrel.Ivrel.png)

format:
	npx prettier --write ui tests/e2e
	clang-format -i $(CXX_SOURCES)

clean:
	rm -rf $(BUILD) dist
