/*
 * Registers the frame, zone and pixel benchmarks, then lets Google Benchmark parse the arguments
 * and run those selected.
 */
#include <benchmark/benchmark.h>

#include "registry.h"

int main(int argc, char** argv) {
  bench::register_frame_benchmarks();
  bench::register_zone_benchmarks();
  bench::register_pixel_benchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
