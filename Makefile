# Set-up and entry points. `make run` and `make test` work on a fresh Debian machine.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_ARGS ?=
JOBS       ?= $(shell nproc)
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PACKAGES   := $(shell sed -e 's/\#.*//' debian-packages.txt)
# The tests' npm packages, each tree pinned by its lock file: the page's
# accessibility check and the FHIR service's validator (npm's package `fhir`).
NPM_TREES  := web/tests fhir/tests/validator
# The system locales of the languages, and of one the programs do not
# speak, for the tests that start programs in a user's language (the Windows
# calculator under Wine).
LOCALES    := de_DE fr_FR es_ES zh_CN ar_EG ja_JP

.PHONY: all deps configure build test run clean windows package

all: build

# Installs only the packages that are missing, without questions, the npm
# packages of the tests into the tree (npm ci from their lock files: the page's
# accessibility check, the FHIR service's validator), and fetches Debian's
# cminpack source package, from which the Windows and web builds
# compile MINPACK. The one step that changes the machine: configuring and
# building only check that these are there.
deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing:" $$missing; \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi
	@command -v npm >/dev/null || { echo "Installing: npm"; \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm; }
	@for tree in $(NPM_TREES); do \
	    [ $$tree/node_modules/.package-lock.json -nt $$tree/package-lock.json ] || { \
	        echo "Installing the test packages of $$tree"; \
	        npm ci --prefix $$tree --no-audit --no-fund --silent || exit 1; }; \
	done
	@for locale in $(LOCALES); do \
	    locale -a 2>/dev/null | grep -qix "$$locale.utf-\?8" || { \
	        echo "Making the locale $$locale.UTF-8"; $(SUDO) localedef -i $$locale -f UTF-8 $$locale.UTF-8 || exit 1; }; \
	done
	@cmake/fetch-cminpack-source.sh --check >/dev/null 2>&1 || { \
	    echo "Fetching the cminpack source package into third_party/cminpack"; \
	    $(SUDO) cmake/fetch-cminpack-source.sh --apt-source && cmake/fetch-cminpack-source.sh; }

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The Python wheel and source distribution (vemra-<version>.tar.gz) into
# $(BUILD)/python/dist; the R source package into $(BUILD)/r.
.PHONY: python r
python: configure
	cmake --build $(BUILD) -j $(JOBS) --target vemra_python_wheel

r: configure
	cmake --build $(BUILD) -j $(JOBS) --target vemra_r_package

# The build's library is registered in a registry file of the build's own, so
# that the user's registry (and with it an installed calculator) never points
# into a build folder.
RUN_REGISTRY = $(abspath $(BUILD))/registry.reg

run: build
	VEMRA_REGISTRY=$(RUN_REGISTRY) $(BUILD)/tools/regsvr/vemra-regsvr $(BUILD)/server/libVEMRACore.so
	VEMRA_REGISTRY=$(RUN_REGISTRY) $(BUILD)/app/vemra2-calculator

# The calculator and VEMRACore.dll for x86-64 and i686 and the two setup programs,
# VEMRA-<version>-setup.exe (64-bit Windows) and VEMRA-<version>-setup-x86.exe
# (32-bit Windows), in $(BUILD)/windows. With SIGN_CERT and SIGN_KEY (a
# code-signing certificate and its private key; SIGN_TIMESTAMP optionally names
# a time-stamping server) osslsigncode signs every program and library before
# it is packed, the uninstallers and the setups. Unsigned without them.
SIGN_CERT      ?=
SIGN_KEY       ?=
SIGN_TIMESTAMP ?=
# (The files are named from here; the build runs in another folder.)
windows: configure
	@cert='$(SIGN_CERT)' key='$(SIGN_KEY)'; \
	VEMRA_SIGN_CERT=$${cert:+$$(realpath -m -- "$$cert")} VEMRA_SIGN_KEY=$${key:+$$(realpath -m -- "$$key")} \
	    VEMRA_SIGN_TIMESTAMP='$(SIGN_TIMESTAMP)' cmake --build $(BUILD) --target windows-setup

# Debian packages of this build in $(BUILD)/packages/.
package: build
	cmake --build $(BUILD) --target deb-packages

# The calculator as a static web page, in $(BUILD)/web.
.PHONY: web
web: configure
	cmake --build $(BUILD) --target web -j $(JOBS)

clean:
	rm -rf $(BUILD)
