// What an idle desktop costs: the machine runs headless with the window manager and "test" and no
// input at all, and the share of one core that each process uses over a second is reported. The
// window manager polls every millisecond; it reads the pointer, the keys, the process ids and its
// messages from memory shared with the machine, so a turn with nothing to do makes no round trip.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "process_stat.h"

extern char** environ;

namespace {

using bench_process::child_named;
using bench_process::cpu_seconds;

void IdleDesktop(benchmark::State& state) {
  using namespace std::chrono_literals;
  for (auto _ : state) {
    char headless[] = "--headless";
    char program[] = MACHINE_PROGRAM;
    char* arguments[] = {program, headless, nullptr};
    pid_t machine = 0;
    if (posix_spawn(&machine, program, nullptr, nullptr, arguments, environ) != 0) {
      state.SkipWithError("cannot start the machine");
      return;
    }
    pid_t wm = 0;
    for (int i = 0; i < 100 && (wm == 0 || child_named(machine, "test") == 0); ++i) {
      std::this_thread::sleep_for(20ms);
      wm = child_named(machine, "wm");
    }
    // Start-up over: the first picture is composed and the client has its window.
    std::this_thread::sleep_for(500ms);
    const double wm_before = cpu_seconds(wm), machine_before = cpu_seconds(machine);
    const auto began = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    state.counters["wm_core_percent"] = (cpu_seconds(wm) - wm_before) / elapsed * 100;
    state.counters["machine_core_percent"] =
        (cpu_seconds(machine) - machine_before) / elapsed * 100;
    kill(machine, SIGTERM);
    waitpid(machine, nullptr, 0);
    if (wm == 0) state.SkipWithError("the window manager did not start");
  }
}

// The floor under any loop that sleeps a millisecond a turn: a process that does nothing else,
// measured on the same machine in the same run. The window manager's share is read against it.
void SleepLoopReference(benchmark::State& state) {
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (std::chrono::steady_clock::now() < end) {
        timespec millisecond{0, 1000000};
        nanosleep(&millisecond, nullptr);
      }
      _exit(0);
    }
    const auto began = std::chrono::steady_clock::now();
    rusage used{};
    wait4(child, nullptr, 0, &used);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double seconds = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                           static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    state.counters["core_percent"] = seconds / elapsed * 100;
  }
}

BENCHMARK(SleepLoopReference)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(IdleDesktop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
