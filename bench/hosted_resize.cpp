// What a window resize costs on the hosted machine: the machine runs headless with the window
// manager and "test", and a script resizes the window with Super and the right button through a
// fixed path of pointer steps, each a new shade block for the window manager. The same path is
// then run with no button held, moving the pointer alone. The difference of the window manager's
// CPU time (user and system, as the host counts it) between the two runs, divided by the steps,
// is what a resize step costs beyond a pointer move; the pointer run's own cost per step is
// reported beside it, and so is the host's load, with which the figures move.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "process_stat.h"

extern char** environ;

namespace {

constexpr int steps = 600;

// The pointer goes to the window, then along a saw of steps growing the window to the right and
// down and back; with `resize`, Super and the right button are held along it.
std::string script(bool resize) {
  std::string text = "expect pixel 130 95 0x3b6ea5\nwait 30 frames\nmove 400 280\n";
  if (resize) text += "keydown super\npress right\n";
  for (int k = 0; k < steps; ++k) {
    text +=
        "move " + std::to_string(420 + (k % 100) * 2) + " " + std::to_string(300 + k % 100) + "\n";
  }
  if (resize) text += "release right\nwait 5 frames\nkeyup super\n";
  return text + "wait 30 frames\n";
}

// Runs the machine on the script to its end; returns the window manager's CPU seconds as last
// seen before it ended, or a negative number when the run failed.
double window_manager_seconds(const std::string& directory, bool resize) {
  using namespace std::chrono_literals;
  const std::string path = directory + (resize ? "/resize.script" : "/pointer.script");
  std::ofstream(path) << script(resize);
  char program[] = MACHINE_PROGRAM;
  char headless[] = "--headless";
  char script_option[] = "--script";
  char output_option[] = "--output";
  std::string script_path = path, output = directory;
  char* arguments[] = {program,       headless,      script_option, script_path.data(),
                       output_option, output.data(), nullptr};
  pid_t machine = 0;
  if (posix_spawn(&machine, program, nullptr, nullptr, arguments, environ) != 0) return -1;
  pid_t wm = 0;
  double seconds = 0;
  int status = 0;
  while (waitpid(machine, &status, WNOHANG) == 0) {
    if (wm == 0) wm = bench_process::child_named(machine, "wm");
    if (wm != 0) {
      const double now = bench_process::cpu_seconds(wm);
      if (now > seconds) seconds = now;
    }
    std::this_thread::sleep_for(5ms);
  }
  const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return finished && wm != 0 ? seconds : -1;
}

void HostedResize(benchmark::State& state) {
  char pattern[] = "/tmp/hosted_resize_XXXXXX";
  const char* directory = mkdtemp(pattern);
  if (directory == nullptr) {
    state.SkipWithError("no directory for the scripts");
    return;
  }
  for (auto _ : state) {
    const double resize = window_manager_seconds(directory, true);
    const double pointer = window_manager_seconds(directory, false);
    if (resize < 0 || pointer < 0) {
      state.SkipWithError("a scripted session failed");
      break;
    }
    state.counters["resize_step_ms"] = (resize - pointer) / steps * 1000;
    state.counters["pointer_step_ms"] = pointer / steps * 1000;
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    state.counters["host_load_1min"] = load;
  }
  for (const char* name : {"/resize.script", "/pointer.script"}) {
    unlink((std::string(directory) + name).c_str());
  }
  rmdir(directory);
}

BENCHMARK(HostedResize)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
