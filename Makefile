# The two everyday commands: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all deps build run test install bench sanitize fuzz clean

all: build

deps:
	@bash scripts/deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/bin/borvante $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# DESTDIR is honoured as packagers expect: make install PREFIX=/usr DESTDIR=/tmp/pkg
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

bench: deps
	@bash bench/run.sh

sanitize: deps
	@bash scripts/sanitize.sh

fuzz: deps
	@bash scripts/fuzz.sh

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-bench
