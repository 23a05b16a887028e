// What an idle desktop costs, and how fast input and redraws reach the screen, on the hosted
// machine with the real window manager and clients.
//
// Cost: the machine runs with the window manager and "test" and no input at all, headless and in a
// window on a virtual X server, and the share of one core that each process uses is reported with
// the wake-ups a second of each of the window manager's threads, from the scheduler's own counts
// (/proc/PID/task/TID/schedstat). Beside them, a bare loop that sleeps a millisecond a turn.
//
// Latency: the machine's own parts run inside this process (live_machine.h), so that a motion is
// injected exactly as the machine injects it and the framebuffer is watched with the same clock:
// from the injection to the framebuffer showing the cursor at its new place, and to the window's
// presentation; from the redraw probe asking for a redraw to its pixels in the framebuffer; the
// steps of a drag; and the pictures a second of "3d". Each sample starts while the desktop is
// idle, at a random moment.
//
// `--quick` measures a few samples and a fraction of a second each, for the test suite's smoke run.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <linux/futex.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/live_machine.h"
#include "bench/redraw_stamp.h"
#include "process_stat.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

bool quick = false;

std::chrono::milliseconds measured_time() {
  return quick ? 300ms : 5000ms;
}
int latency_samples() {
  return quick ? 5 : 300;
}

double seconds_since(steady::time_point began) {
  return std::chrono::duration<double>(steady::now() - began).count();
}

// ---- processes and their threads, as the scheduler counts them

struct thread_use {
  std::string name;
  uint64_t run_nanoseconds = 0;
  uint64_t slices = 0;  // times the thread was put on a processor: its wake-ups, and preemptions
};

std::string read_line(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

std::map<pid_t, thread_use> threads_of(pid_t pid) {
  std::map<pid_t, thread_use> found;
  const std::string folder = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = opendir(folder.c_str());
  while (dirent* entry = tasks ? readdir(tasks) : nullptr) {
    const pid_t tid = static_cast<pid_t>(atoi(entry->d_name));
    if (tid <= 0) continue;
    thread_use use;
    use.name = read_line(folder + "/" + entry->d_name + "/comm");
    std::istringstream counts(read_line(folder + "/" + entry->d_name + "/schedstat"));
    uint64_t waited = 0;
    if (counts >> use.run_nanoseconds >> waited >> use.slices) found[tid] = use;
  }
  if (tasks) closedir(tasks);
  return found;
}

// What a process's threads did between two samples, per second.
struct process_use {
  double core_percent = 0;
  std::map<std::string, double> wakeups;  // by thread name, the busiest thread of a name
};

process_use use_between(const std::map<pid_t, thread_use>& before,
                        const std::map<pid_t, thread_use>& after, double seconds) {
  process_use use;
  for (const auto& [tid, now] : after) {
    const auto earlier = before.find(tid);
    const thread_use start = earlier != before.end() ? earlier->second : thread_use{};
    use.core_percent +=
        static_cast<double>(now.run_nanoseconds - start.run_nanoseconds) / (seconds * 1e9) * 100;
    const double rate = static_cast<double>(now.slices - start.slices) / seconds;
    use.wakeups[now.name] = std::max(use.wakeups[now.name], rate);
  }
  return use;
}

using bench_process::child_named;

// How busy the whole host was while a benchmark ran, from the first line of /proc/stat: the
// share of all processors' time that was not idle, and the share the hypervisor took for others.
// Latency tails grow with both, so every result carries them.
class host_load {
 public:
  host_load() : start_(sample()) {}
  void report(benchmark::State& state) const {
    const std::vector<uint64_t> end = sample();
    uint64_t total = 0;
    for (size_t i = 0; i < end.size(); ++i) total += end[i] - start_[i];
    if (total == 0 || end.size() < 8) return;
    const auto share = [&](size_t field) {
      return static_cast<double>(end[field] - start_[field]) / static_cast<double>(total) * 100;
    };
    state.counters["host_busy_percent"] = 100 - share(3) - share(4);  // idle and iowait
    state.counters["host_steal_percent"] = share(7);
  }

 private:
  static std::vector<uint64_t> sample() {
    std::istringstream line(read_line("/proc/stat"));
    std::string name;
    line >> name;
    std::vector<uint64_t> fields;
    for (uint64_t value; line >> value;) fields.push_back(value);
    return fields;
  }
  std::vector<uint64_t> start_;
};

// Starts a program (searched on PATH when its name has no slash); 0 when it could not start. The
// machine's folder, on this file's include path, has a spawn.h of its own, so fork and exec.
pid_t start_program(char* const* arguments, char* const* environment) {
  const pid_t child = fork();
  if (child == 0) {
    execvpe(arguments[0], arguments, environment);
    _exit(127);
  }
  return child > 0 ? child : 0;
}

// ---- a virtual X server of our own

class virtual_display {
 public:
  bool start() {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return false;
    const std::string fd = std::to_string(pipe_ends[1]);
    const char* arguments[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                               "1280x1024x24", "-nolisten",  "tcp",      nullptr};
    pid_ = start_program(const_cast<char**>(arguments), environ);
    const bool spawned = pid_ != 0;
    close(pipe_ends[1]);
    char number[16] = {};
    pollfd ready{pipe_ends[0], POLLIN, 0};
    if (spawned && poll(&ready, 1, 10000) == 1 && read(pipe_ends[0], number, 15) > 0) {
      name_ = ":" + std::to_string(atoi(number));
    }
    close(pipe_ends[0]);
    return !name_.empty();
  }
  ~virtual_display() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

// ---- the machine program, for its cost

// Starts the machine program; with a display name, in a window on it.
pid_t start_machine(const std::string& display) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (strncmp(*variable, "DISPLAY=", 8) != 0 && strncmp(*variable, "SDL_VIDEODRIVER=", 16) != 0 &&
        strncmp(*variable, "WAYLAND_DISPLAY=", 16) != 0) {
      environment.push_back(*variable);
    }
  }
  if (!display.empty()) environment.push_back("DISPLAY=" + display);
  std::vector<char*> pointers;
  for (std::string& variable : environment) pointers.push_back(variable.data());
  pointers.push_back(nullptr);
  char program[] = MACHINE_PROGRAM;
  char headless[] = "--headless";
  char* arguments[] = {program, display.empty() ? headless : nullptr, nullptr};
  return start_program(arguments, pointers.data());
}

void measure_idle_desktop(benchmark::State& state, const std::string& display, pid_t server) {
  const pid_t machine = start_machine(display);
  if (machine == 0) {
    state.SkipWithError("cannot start the machine");
    return;
  }
  pid_t wm = 0, test = 0;
  for (int i = 0; i < 250 && (wm == 0 || test == 0); ++i) {
    std::this_thread::sleep_for(20ms);
    wm = child_named(machine, "wm");
    test = child_named(machine, "test");
  }
  // Start-up over: the first picture is composed and the client has its window.
  std::this_thread::sleep_for(1s);
  const auto wm_before = threads_of(wm), machine_before = threads_of(machine),
             test_before = threads_of(test);
  const auto server_before = server ? threads_of(server) : std::map<pid_t, thread_use>{};
  const steady::time_point began = steady::now();
  std::this_thread::sleep_for(measured_time());
  const double elapsed = seconds_since(began);
  const process_use wm_use = use_between(wm_before, threads_of(wm), elapsed);
  state.counters["wm_core_percent"] = wm_use.core_percent;
  state.counters["wm_main_wakeups"] = wm_use.wakeups.count("wm") ? wm_use.wakeups.at("wm") : 0;
  state.counters["wm_menu_wakeups"] =
      wm_use.wakeups.count("wm menu") ? wm_use.wakeups.at("wm menu") : 0;
  state.counters["machine_core_percent"] =
      use_between(machine_before, threads_of(machine), elapsed).core_percent;
  state.counters["test_core_percent"] =
      use_between(test_before, threads_of(test), elapsed).core_percent;
  if (server) {
    state.counters["xvfb_core_percent"] =
        use_between(server_before, threads_of(server), elapsed).core_percent;
  }
  kill(machine, SIGTERM);
  waitpid(machine, nullptr, 0);
  if (wm == 0 || test == 0) state.SkipWithError("the window manager or test did not start");
}

void IdleDesktop(benchmark::State& state) {
  for (auto _ : state) {
    const host_load load;
    measure_idle_desktop(state, "", 0);
    load.report(state);
  }
}

void IdleDesktopWindow(benchmark::State& state) {
  for (auto _ : state) {
    virtual_display server;
    if (!server.start()) {
      state.SkipWithError("no Xvfb");
      return;
    }
    const host_load load;
    measure_idle_desktop(state, server.name(), server.pid());
    load.report(state);
  }
}

// The processor time, user and system, that an ended child used, in seconds.
double processor_seconds(const rusage& used) {
  return static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
         static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

// The floor under any loop that sleeps a millisecond a turn: a process that does nothing else,
// measured on the same machine in the same run.
void SleepLoopReference(benchmark::State& state) {
  for (auto _ : state) {
    const auto length = measured_time();
    const pid_t child = fork();
    if (child == 0) {
      const auto end = steady::now() + length;
      while (steady::now() < end) {
        timespec millisecond{0, 1000000};
        nanosleep(&millisecond, nullptr);
      }
      _exit(0);
    }
    const steady::time_point began = steady::now();
    rusage used{};
    wait4(child, nullptr, 0, &used);
    const double elapsed = seconds_since(began);
    state.counters["core_percent"] = processor_seconds(used) / elapsed * 100;
    state.counters["wakeups"] = static_cast<double>(used.ru_nvcsw + used.ru_nivcsw) / elapsed;
  }
}

// What a loop that sleeps one unit a turn would cost if the clock did not idle: a process whose
// two threads do nothing but sleep to the next tick of a 60 Hz clock.
void TickLoopReference(benchmark::State& state) {
  for (auto _ : state) {
    const auto length = measured_time();
    const pid_t child = fork();
    if (child == 0) {
      const auto end = steady::now() + length;
      const auto sleeper = [end] {
        while (steady::now() < end) {
          timespec now{};
          clock_gettime(CLOCK_MONOTONIC, &now);
          const uint64_t tick = (static_cast<uint64_t>(now.tv_sec) * 1000000000u +
                                 static_cast<uint64_t>(now.tv_nsec)) /
                                    (1000000000u / 60) +
                                1;
          const uint64_t at = tick * (1000000000u / 60);
          const timespec until{static_cast<time_t>(at / 1000000000u),
                               static_cast<long>(at % 1000000000u)};
          clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
        }
      };
      std::thread second(sleeper);
      sleeper();
      second.join();
      _exit(0);
    }
    const steady::time_point began = steady::now();
    rusage used{};
    wait4(child, nullptr, 0, &used);
    const double elapsed = seconds_since(began);
    state.counters["core_percent"] = processor_seconds(used) / elapsed * 100;
  }
}

// ---- latency, on the machine's parts in this process

// Points on the bare workbench, clear of "test", the probe and the panel.
constexpr int spot_a_x = 560, spot_a_y = 420;
constexpr int spot_b_x = 880, spot_b_y = 560;
constexpr int watched_side = 8;

std::vector<uint32_t> patch(const machine::screen& shown, int x, int y) {
  std::vector<uint32_t> pixels;
  for (int row = 0; row < watched_side; ++row) {
    for (int column = 0; column < watched_side; ++column) {
      pixels.push_back(shown.pixel(x + column, y + row));
    }
  }
  return pixels;
}

struct latencies {
  std::vector<double> milliseconds;
  int missed = 0;

  void add(steady::duration taken) {
    milliseconds.push_back(std::chrono::duration<double, std::milli>(taken).count());
  }
  double quantile(double q) const {
    if (milliseconds.empty()) return 0;
    std::vector<double> sorted = milliseconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t index = static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
  }
  void report(benchmark::State& state, const std::string& name) const {
    state.counters[name + "_median_ms"] = quantile(0.5);
    state.counters[name + "_p99_ms"] = quantile(0.99);
    state.counters[name + "_max_ms"] = quantile(1.0);
  }
};

// A pause of 30 to 60 ms, so that the window manager sleeps again and the next sample begins at
// a random point of its tick.
void idle_pause(std::mt19937& random) {
  std::this_thread::sleep_for(std::chrono::microseconds(30000 + random() % 30000));
}

// Looks every 20 µs and sleeps in between, for waits whose own time is not measured, or is
// measured by the machine's clock (a presentation's). A look that kept its processor instead, where
// the window manager woken by an injection from this thread is put, held that process back for this
// thread's time slice (about 3 ms) in about one sample of a hundred; change_watch looks without
// sleeping from another processor.
bool wait_for(const std::function<bool()>& condition, steady::duration longest) {
  const steady::time_point end = steady::now() + longest;
  const timespec look{0, 20000};
  while (!condition()) {
    if (steady::now() > end) return false;
    nanosleep(&look, nullptr);
  }
  return true;
}

// Watches for a change from a thread of its own that looks without pause, on a processor that the
// injecting thread keeps off. A look that slept between its tries, even for 20 µs, measured the
// virtual machine and not the desktop: the sleeping processor halts, and a halted processor's
// timer may come back milliseconds late (a scheduler trace showed the window manager's frame done
// 0.1 ms after the injection, and the watch's 20 µs sleep ending 2.3 to 2.7 ms after it began). The
// injecting thread blocks while the watch looks, so its processor, where the window manager it
// woke was put, is free for it. With one processor only, the watch sleeps between its looks.
class change_watch {
 public:
  change_watch() {
    sched_getaffinity(0, sizeof allowed_, &allowed_);
    cpu_set_t others = allowed_;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && CPU_COUNT(&allowed_) > 1; --cpu) {
      if (!CPU_ISSET(cpu, &allowed_)) continue;
      CPU_CLR(cpu, &others);
      own_ = cpu;
      break;
    }
    if (own_ >= 0) sched_setaffinity(0, sizeof others, &others);
    looker_ = std::thread([this] { look(); });
  }
  ~change_watch() {
    set_state(stopping);
    looker_.join();
    if (own_ >= 0) sched_setaffinity(0, sizeof allowed_, &allowed_);
  }
  change_watch(const change_watch&) = delete;
  change_watch& operator=(const change_watch&) = delete;

  // Looks at `condition` from now on, until it holds or `longest` has passed.
  void arm(std::function<bool()> condition, steady::duration longest) {
    condition_ = std::move(condition);
    deadline_ = steady::now() + longest;
    held_.reset();
    set_state(armed);
  }
  // When the armed condition held, or nothing once its time ran out. Blocks meanwhile.
  std::optional<steady::time_point> result() {
    for (uint32_t now; (now = state_.load(std::memory_order_acquire)) == armed;) {
      const timespec bound{1, 0};  // the look itself gives up at its deadline
      syscall(SYS_futex, &state_, FUTEX_WAIT_PRIVATE, now, &bound, nullptr, 0);
    }
    return held_;
  }

 private:
  enum : uint32_t { idle = 0, armed = 1, answered = 2, stopping = 3 };

  void set_state(uint32_t value) {
    state_.store(value, std::memory_order_release);
    syscall(SYS_futex, &state_, FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
  }
  void look() {
    if (own_ >= 0) {
      cpu_set_t mine;
      CPU_ZERO(&mine);
      CPU_SET(own_, &mine);
      sched_setaffinity(0, sizeof mine, &mine);
    }
    const timespec pause{0, 20000};
    for (uint32_t now; (now = state_.load(std::memory_order_acquire)) != stopping;) {
      if (now == armed) {
        if (condition_()) {
          held_ = steady::now();
          set_state(answered);
        } else if (steady::now() > deadline_) {
          set_state(answered);
        }
      }
      if (own_ < 0) nanosleep(&pause, nullptr);
    }
  }

  cpu_set_t allowed_{};
  int own_ = -1;  // the watch's processor, kept off the injecting thread
  std::atomic<uint32_t> state_{idle};
  std::function<bool()> condition_;
  steady::time_point deadline_;
  std::optional<steady::time_point> held_;
  std::thread looker_;
};

// Waits until the desktop stands: "test" has its window and nothing changes for a while.
void settle(const machine::screen& shown) {
  wait_for([&] { return (shown.pixel(130, 95) & 0xffffff) == 0x3b6ea5; }, 20s);
  std::this_thread::sleep_for(500ms);
}

// Starts the machine with these programs and waits for its desktop to stand. When the machine's
// parts do not start, the benchmark is marked skipped and the answer is null.
const machine::screen* start_settled(benchmark::State& state, bench::live_machine& live,
                                     const std::vector<std::string>& programs, bool windowed) {
  if (!live.start(programs, windowed)) {
    state.SkipWithError("the machine's parts did not start");
    return nullptr;
  }
  const machine::screen& shown = live.framebuffer();
  settle(shown);
  return &shown;
}

void measure_pointer(benchmark::State& state, bool windowed) {
  std::optional<virtual_display> server;
  if (windowed) {
    server.emplace();
    if (!server->start()) {
      state.SkipWithError("no Xvfb");
      return;
    }
    setenv("DISPLAY", server->name().c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
  }
  bench::live_machine live;
  const machine::screen* started = start_settled(state, live, {}, windowed);
  if (started == nullptr) return;
  const machine::screen& shown = *started;
  live.move_to(spot_a_x, spot_a_y);
  std::this_thread::sleep_for(100ms);
  std::mt19937 random(7);
  latencies to_framebuffer, to_first_frame, to_window, presentation;
  change_watch watch;
  for (int sample = 0; sample < latency_samples(); ++sample) {
    const bool to_b = sample % 2 == 0;
    const int x = to_b ? spot_b_x : spot_a_x, y = to_b ? spot_b_y : spot_a_y;
    idle_pause(random);
    const std::vector<uint32_t> before = patch(shown, x, y);
    const uint64_t frames_before = live.frames();
    std::optional<steady::time_point> woke;
    watch.arm(
        [&] {
          if (!woke && live.frames() != frames_before) woke = steady::now();
          return patch(shown, x, y) != before;
        },
        1s);
    const steady::time_point injected = steady::now();
    live.move_to(x, y);
    const std::optional<steady::time_point> moved = watch.result();
    if (!moved) {
      ++to_framebuffer.missed;
      continue;
    }
    const steady::time_point drawn = *moved;
    to_framebuffer.add(drawn - injected);
    to_first_frame.add((woke ? *woke : drawn) - injected);
    if (!windowed) continue;
    // The first presentation that looked at the framebuffer after the injection and showed rows
    // of the cursor's new place; and how long the presentation itself took, from its look.
    std::optional<bench::live_machine::presentation_time> presented;
    if (wait_for(
            [&] { return (presented = live.presented(injected, y, y + watched_side)).has_value(); },
            2s)) {
      to_window.add(presented->end - injected);
      presentation.add(presented->end - presented->look);
    } else {
      ++to_window.missed;
    }
  }
  to_framebuffer.report(state, "framebuffer");
  to_first_frame.report(state, "first_frame");
  state.counters["framebuffer_missed"] = to_framebuffer.missed;
  if (windowed) {
    to_window.report(state, "window");
    presentation.report(state, "presentation");
    state.counters["window_missed"] = to_window.missed;
  }
  if (windowed) unsetenv("DISPLAY");
}

void PointerLatency(benchmark::State& state) {
  for (auto _ : state) {
    const host_load load;
    measure_pointer(state, false);
    load.report(state);
  }
}

void PointerLatencyWindow(benchmark::State& state) {
  for (auto _ : state) {
    const host_load load;
    measure_pointer(state, true);
    load.report(state);
  }
}

void ClientLatency(benchmark::State& state) {
  for (auto _ : state) {
    const host_load load;
    bench::live_machine live;
    const machine::screen* started = start_settled(state, live, {"redraw_probe"}, false);
    if (started == nullptr) return;
    const machine::screen& shown = *started;
    const uint8_t* row =
        shown.base() + size_t{redraw_probe_y} * shown.pitch() + size_t{redraw_probe_x} * 4;
    const auto stamp_now = [&] {
      uint32_t pixels[3];
      memcpy(pixels, row, sizeof pixels);
      return redraw_stamp_read(pixels);
    };
    latencies to_framebuffer;
    uint64_t last = stamp_now();
    const steady::time_point end = steady::now() + 60s;
    while (static_cast<int>(to_framebuffer.milliseconds.size()) < latency_samples() &&
           steady::now() < end) {
      const uint64_t stamp = stamp_now();
      if (stamp == last || stamp != stamp_now()) continue;  // the same, or caught mid-copy
      const steady::time_point seen = steady::now();
      const uint64_t seen_nanoseconds =
          static_cast<uint64_t>(seen.time_since_epoch() / std::chrono::nanoseconds(1));
      last = stamp;
      if (stamp > seen_nanoseconds || seen_nanoseconds - stamp > 1000000000u) continue;
      to_framebuffer.add(std::chrono::nanoseconds(seen_nanoseconds - stamp));
    }
    to_framebuffer.report(state, "framebuffer");
    state.counters["samples"] = static_cast<double>(to_framebuffer.milliseconds.size());
    load.report(state);
  }
}

// "3d" turning: the pictures of its window that reach the framebuffer in a second.
void Turning3d(benchmark::State& state) {
  for (auto _ : state) {
    const host_load load;
    bench::live_machine live;
    const machine::screen* started =
        start_settled(state, live, {"3d /var/share/media/obj/demo.obj"}, false);
    if (started == nullptr) return;
    const machine::screen& shown = *started;
    std::this_thread::sleep_for(500ms);
    // The middle of its window, the second place of the cascade (over "test"), whose wires move
    // every picture.
    const auto picture = [&] {
      uint64_t hash = 0;
      for (int y = 150; y < 420; y += 2) {
        for (int x = 200; x < 500; x += 2) hash = hash * 31 + shown.pixel(x, y);
      }
      return hash;
    };
    uint64_t pictures = 0, last = picture();
    const steady::time_point began = steady::now();
    while (steady::now() - began < measured_time()) {
      std::this_thread::sleep_for(500us);
      const uint64_t now = picture();
      pictures += now != last;
      last = now;
    }
    state.counters["pictures_per_second"] = static_cast<double>(pictures) / seconds_since(began);
    load.report(state);
  }
}

// A drag of "test" by its header: every step of the pointer moves the window on the screen, each
// at a random moment.
void DragSteps(benchmark::State& state) {
  for (auto _ : state) {
    const host_load load;
    bench::live_machine live;
    const machine::screen* started = start_settled(state, live, {}, false);
    if (started == nullptr) return;
    const machine::screen& shown = *started;
    constexpr uint32_t header = 0x3b6ea5;
    int x = 0, y = 0;  // how far the window has come
    live.move_to(250, 100);
    std::this_thread::sleep_for(50ms);
    live.set_buttons(0x01);
    std::this_thread::sleep_for(50ms);
    std::mt19937 random(11);
    latencies steps, first_frames;
    std::vector<double> frames_taken;
    const int count = std::min(latency_samples(), 150);
    change_watch watch;
    for (int step = 0; step < count; ++step) {
      std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 20000));
      x += 3;
      y += 2;
      const uint64_t frames_before = live.frames();
      // The header's left end is where the window now starts, and not a pixel before.
      std::optional<steady::time_point> woke;
      watch.arm(
          [&] {
            if (!woke && live.frames() != frames_before) woke = steady::now();
            return (shown.pixel(121 + x, 95 + y) & 0xffffff) == header &&
                   (shown.pixel(119 + x, 95 + y) & 0xffffff) != header;
          },
          1s);
      const steady::time_point injected = steady::now();
      live.move_to(250 + x, 100 + y);
      const std::optional<steady::time_point> moved = watch.result();
      if (moved) {
        const steady::time_point drawn = *moved;
        steps.add(drawn - injected);
        first_frames.add((woke ? *woke : drawn) - injected);
        frames_taken.push_back(static_cast<double>(live.frames() - frames_before));
      } else {
        ++steps.missed;
      }
    }
    live.set_buttons(0);
    steps.report(state, "step");
    first_frames.report(state, "first_frame");
    std::sort(frames_taken.begin(), frames_taken.end());
    if (!frames_taken.empty())
      state.counters["frames_median"] = frames_taken[frames_taken.size() / 2];
    state.counters["steps_shown"] = static_cast<double>(steps.milliseconds.size());
    state.counters["steps_missed"] = steps.missed;
    load.report(state);
  }
}

BENCHMARK(SleepLoopReference)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TickLoopReference)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(IdleDesktop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(IdleDesktopWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PointerLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PointerLatencyWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClientLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Turning3d)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DragSteps)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> kept;
  for (int i = 0; i < argc; ++i) {
    if (strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else {
      kept.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(kept.size());
  benchmark::Initialize(&count, kept.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
