# The project's commands; `make help` lists them. Each installs what a fresh Debian machine lacks
# (as root, with apt-get) before it builds. JOBS sets how many jobs the builds and tests run.
JOBS ?= $(shell nproc)
export JOBS

.PHONY: all help deps-run deps-test build system run test test-default test-asan test-tsan \
	test-fuzz bench soak flake-hunt clean

all: build

help:
	@echo "make run           the system: a window with a display, else the headless demo"
	@echo "make test          the whole suite: default, asan and tsan builds, short fuzz runs"
	@echo "make test-default  the optimised build's tests only (the fast loop: ctest --preset default)"
	@echo "make test-asan     the tests under AddressSanitizer and UndefinedBehaviorSanitizer"
	@echo "make test-tsan     the threads tests under ThreadSanitizer"
	@echo "make test-fuzz     the short fuzz runs"
	@echo "make bench         the benchmarks, with their ratios"
	@echo "make soak          the long run, in process and on the hosted machine"
	@echo "make flake-hunt    every end-to-end and threads test 30 times, alone and beside a build"
	@echo "make build         everything of the optimised build, tests and benchmarks included"
	@echo "make clean         remove build/"
	@echo "JOBS=N sets the parallel jobs (default: $(JOBS)); logs of make test are in build/test-logs/"

deps-run:
	@scripts/install-deps.sh run

deps-test:
	@scripts/install-deps.sh test

# Only what running needs: the machine, the window manager, the clients and their media.
system: deps-run
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS) --target system

build: deps-test
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

run: system
	scripts/run.sh

test: deps-test
	scripts/test.sh

test-default test-asan test-tsan test-fuzz: deps-test
	scripts/test.sh $(patsubst test-%,%,$@)

bench: build
	scripts/bench.sh

soak: build
	scripts/soak.sh

flake-hunt: deps-test
	scripts/flake-hunt.sh

clean:
	rm -rf build
