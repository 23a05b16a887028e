// The groups of benchmarks. Each benchmark is named "<scene>/<what>": "wm" is the window manager,
// the other names are the references its time is divided by in the ratio table.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace bench {

void register_frame_benchmarks();
void register_zone_benchmarks();
void register_pixel_benchmarks();

// Registers one benchmark with the settings all of them share.
inline void add(const std::string& name, std::function<void(benchmark::State&)> body) {
  benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) { body(state); })
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
}

}  // namespace bench
