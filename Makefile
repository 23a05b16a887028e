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

bench: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS) --target wm_bench
	@echo "Running the benchmarks (about a minute); their own output goes to build/default/bench/console.txt"
	build/default/bench/wm_bench --benchmark_repetitions=5 --benchmark_min_time=0.1 \
	  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
	  --benchmark_out=build/default/bench/results.json --benchmark_out_format=json \
	  >build/default/bench/console.txt
	@bench/ratios.py build/default/bench/results.json | tee build/default/bench/ratios.md

clean:
	rm -rf build
