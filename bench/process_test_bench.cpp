// The hosted library's process test as the window manager's release step makes it every frame: one
// call for each object of a full stacking list, the window manager's own three among them. The
// status block is this benchmark's own, filled as the machine would fill it for those processes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "host/libstd/hosted.h"
#include "platform/libstd.h"

namespace {

constexpr uint64_t window_manager = 7;
constexpr uint64_t first_client = 100;
constexpr uint64_t clients = 61;

void mark_alive(mlink::status_page* status, uint64_t pid) {
  status->alive[pid / 64] |= uint64_t{1} << (pid % 64);
}

void process_tests_61_windows(benchmark::State& state) {
  auto status = std::make_unique<mlink::status_page>();
  std::vector<uint64_t> owners(3, window_manager);
  mark_alive(status.get(), window_manager);
  for (uint64_t k = 0; k < clients; ++k) {
    owners.push_back(first_client + k);
    mark_alive(status.get(), first_client + k);
  }
  hosted::self.status = status.get();
  for (auto _ : state) {
    uint32_t alive = 0;
    for (const uint64_t pid : owners) alive += std_pid_exist(pid);
    benchmark::DoNotOptimize(alive);
  }
  state.counters["calls"] = double(owners.size());
  hosted::self.status = nullptr;
}
BENCHMARK(process_tests_61_windows);

}  // namespace

BENCHMARK_MAIN();
