# SPDX-License-Identifier: MIT
# The two everyday commands: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all programs run test install uninstall bench sanitize fuzz deb clean

all: programs

# Only the programs and their fonts: what running and installing need.
programs:
	@bash scripts/deps.sh run
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DBORVANTE_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target programs -j $(JOBS)

run: programs
	@$(BUILD)/bin/borvante $(ARGS)

test:
	@bash scripts/deps.sh run test
	cmake -S . -B $(BUILD) -DBORVANTE_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# DESTDIR is honoured as packagers expect: make install PREFIX=/usr DESTDIR=/tmp/pkg
install: programs
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# Removes what the last make install of this build tree put in place (the manifest names
# the files without DESTDIR: give the same DESTDIR as to make install).
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "uninstall: no $(BUILD)/install_manifest.txt (run make install first)" >&2; exit 1; }
	@while IFS= read -r f || [ -n "$$f" ]; do if [ -e "$(DESTDIR)$$f" ] || [ -L "$(DESTDIR)$$f" ]; then rm -f -- "$(DESTDIR)$$f" && echo "removed $(DESTDIR)$$f"; fi; done < $(BUILD)/install_manifest.txt
	@-rmdir --ignore-fail-on-non-empty "$(DESTDIR)$(PREFIX)/share/borvante" "$(DESTDIR)$(PREFIX)/share/doc/borvante" 2>/dev/null

bench:
	@bash scripts/deps.sh run bench
	@bash bench/run.sh

sanitize:
	@bash scripts/deps.sh run test dev
	@bash scripts/sanitize.sh

fuzz:
	@bash scripts/deps.sh run test dev
	@bash scripts/fuzz.sh

# The Debian package, built from this tree into ../ (dpkg-buildpackage's place for it).
deb:
	@bash scripts/deps.sh run package
	dpkg-buildpackage -us -uc -b
	@version=$$(dpkg-parsechangelog -S Version) arch=$$(dpkg-architecture -qDEB_HOST_ARCH); \
	  echo "make deb: the package is $$(cd .. && pwd)/borvante_$${version}_$${arch}.deb" \
	       "(install it with: sudo apt install ../borvante_$${version}_$${arch}.deb)"

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-bench
