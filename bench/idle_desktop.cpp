// What an idle desktop costs: the machine runs headless with the window manager and "test" and no
// input at all, and the share of one core that each process uses over a second is reported. The
// window manager polls every millisecond; it reads the pointer, the keys, the process ids and its
// messages from memory shared with the machine, so a turn with nothing to do makes no round trip.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

struct usage {
  pid_t pid = 0;
  double seconds = 0;  // user and system time so far
};

// Fields of /proc/PID/stat after the command name: state, ppid, ..., utime (14), stime (15).
bool read_stat(pid_t pid, pid_t& parent, std::string& name, double& seconds) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return false;
  const size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int index = 3; rest >> field; ++index) {
    if (index == 4) parent = static_cast<pid_t>(std::stol(field));
    if (index == 14) user = std::stoull(field);
    if (index == 15) {
      system = std::stoull(field);
      break;
    }
  }
  seconds = static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return true;
}

double cpu_seconds(pid_t pid) {
  pid_t parent = 0;
  std::string name;
  double seconds = 0;
  return read_stat(pid, parent, name, seconds) ? seconds : 0;
}

pid_t child_named(pid_t machine, const std::string& wanted) {
  DIR* processes = opendir("/proc");
  pid_t found = 0;
  while (dirent* entry = processes ? readdir(processes) : nullptr) {
    const pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
    pid_t parent = 0;
    std::string name;
    double seconds = 0;
    if (pid > 0 && read_stat(pid, parent, name, seconds) && parent == machine && name == wanted) {
      found = pid;
    }
  }
  if (processes) closedir(processes);
  return found;
}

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
