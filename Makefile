# The project's commands. Each installs what a fresh machine lacks before it builds.
JOBS ?= $(shell nproc)

.PHONY: all deps build run test test-default test-asan test-tsan bench soak clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

run: build
	scripts/run.sh

test: deps
	scripts/test.sh

bench: build
	scripts/bench.sh

clean:
	rm -rf build
