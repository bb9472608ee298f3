# Vidmoor: set-up, build, run and test on Debian.
#   make run   installs what is missing, builds and starts Vidmoor
#   make test  the same set-up, then every test (normal and sanitizer builds) and a release
#              build as packagers make it
#   make install [PREFIX=dir]  builds, then installs for the current user (default
#              $XDG_DATA_HOME/vidmoor or ~/.local/share/vidmoor) with a desktop entry

BUILD      ?= build
ASAN_BUILD ?= build-asan
RELEASE_BUILD ?= build-release
JOBS       ?= $(shell nproc)

DEBIAN_PACKAGES = build-essential cmake ninja-build pkg-config clang-format \
  libgtest-dev libgmock-dev \
  libavcodec-dev libavformat-dev libavutil-dev libavfilter-dev libswscale-dev libswresample-dev \
  libavdevice59 libavcodec-extra59 libsdl2-dev qt6-base-dev ffmpeg xvfb xauth locales \
  desktop-file-utils libsodium-dev openssl parallel file dpkg-dev

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps configure build run install package test test-asan test-release clean

deps:
	@missing=$$(for p in $(DEBIAN_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi
# The number-text tests run under a decimal-comma locale.
	@if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then \
	  echo "Generating the locale de_DE.UTF-8"; \
	  grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || \
	    echo 'de_DE.UTF-8 UTF-8' | $(SUDO) tee -a /etc/locale.gen >/dev/null; \
	  $(SUDO) locale-gen; \
	fi

# Our own builds treat warnings as errors; a plain configure (as packagers run it) does not.
$(BUILD)/build.ninja: Makefile | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVM_WERROR=ON
	@touch $@

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/vidmoor

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix "$(PREFIX)")

# A Debian package of the program for a system install: $(BUILD)/vidmoor_<version>_amd64.deb
package: build
	cd $(BUILD) && cpack -G DEB

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900
	$(MAKE) test-asan
	$(MAKE) test-release

$(ASAN_BUILD)/build.ninja: Makefile | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVM_SANITIZE=ON -DVM_WERROR=ON
	@touch $@

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 1200

# The optimised build that packagers configure with a plain -DCMAKE_BUILD_TYPE=Release: the
# programs and their libraries (the tests ran above), with warnings as errors, because -O3
# finds warnings that the other builds do not.
test-release: deps
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVM_TESTS=OFF -DVM_WERROR=ON
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD)
