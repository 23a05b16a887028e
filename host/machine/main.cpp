// The kernel stand-in: owns the framebuffer, starts the window manager as its first program and
// then serves every process, routes input from the window or a script, and shows the screen.
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "display.h"
#include "fds.h"
#include "host/sandbox/landlock.h"
#include "input.h"
#include "kernel.h"
#include "options.h"
#include "presenter.h"
#include "process_table.h"
#include "recorder.h"
#include "screen.h"
#include "session.h"
#include "status_board.h"

namespace machine {

namespace {

using std::chrono::milliseconds;

// Without a descriptor for the display's events, the loop looks for them this often.
constexpr milliseconds display_poll{2};

enum : uint64_t { tag_socket = 0, tag_pidfd = 1, tag_signal = 2, tag_display = 3 };

uint64_t tag(uint64_t pid, uint64_t kind) {
  return pid << 2 | kind;
}

void watch(int epoll, int fd, uint64_t data) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = data;
  epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
}

std::optional<script> load_script(const std::string& path, screen_size screen, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot read the script " + path;
    return std::nullopt;
  }
  std::stringstream text;
  text << file.rdbuf();
  return parse_script(path, text.str(), screen, error);
}

int run(const options& chosen) {
  std::string error;
  std::optional<script> commands;
  if (!chosen.script.empty()) {
    commands = load_script(chosen.script, {chosen.width, chosen.height}, error);
    if (!commands) {
      fprintf(stderr, "machine: %s\n", error.c_str());
      return exit_bad_start;
    }
  }
  struct stat about {};
  if (stat(chosen.programs.c_str(), &about) != 0 || !S_ISDIR(about.st_mode)) {
    fprintf(stderr, "machine: %s has no bin folder; is it a system root?\n", chosen.root.c_str());
    return exit_bad_start;
  }

  if (sandbox::landlock_version() == 0) {
    fprintf(stderr, "machine: this kernel has no Landlock; programs can read outside the root\n");
  }
  status_board status;
  screen framebuffer;
  if (!status.create() || !framebuffer.create(chosen.width, chosen.height)) {
    fprintf(stderr, "machine: no memory for the framebuffer\n");
    return exit_bad_start;
  }
  // The first process gets id 1; it is the owner before it can ask.
  constexpr uint64_t owner = 1;
  status.set_framebuffer(framebuffer.width(), framebuffer.height(), framebuffer.pitch(), owner);
  input devices(status, framebuffer.width(), framebuffer.height());

  std::ofstream record_file;
  std::optional<recorder> record;
  if (!chosen.record.empty()) {
    record_file.open(chosen.record, std::ios::trunc);
    if (!record_file) {
      fprintf(stderr, "machine: cannot write the record %s\n", chosen.record.c_str());
      return exit_bad_start;
    }
    record.emplace(record_file, clock::now(), framebuffer.width(), framebuffer.height());
  }
  display window;
  const display_choices choices{chosen.scale, chosen.show_damage, chosen.output,
                                record ? &*record : nullptr};
  const bool windowed = !chosen.headless && display::available();
  // A display that is named but cannot be opened stops the run: going on headless would give a
  // run that nobody sees and no window to close.
  if (windowed && !window.open(framebuffer, choices)) {
    fprintf(stderr, "machine: run with --headless to go on without a window\n");
    return exit_no_display;
  }
  if (!windowed && record) {
    fprintf(stderr, "machine: --record takes what is done in the window, and there is none\n");
    return exit_bad_start;
  }
  if (!windowed && !chosen.headless && chosen.script.empty()) {
    fprintf(stderr, "machine: no display, running headless; stop with Ctrl-C\n");
  }

  const int epoll = lift_fd(epoll_create1(EPOLL_CLOEXEC));
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop_signals, nullptr);
  const int signals = lift_fd(signalfd(-1, &stop_signals, SFD_CLOEXEC | SFD_NONBLOCK));
  watch(epoll, signals, tag(0, tag_signal));

  process_table processes(status, chosen.root, chosen.programs);
  kernel core(processes);
  processes.on_start = [&](process& started) {
    watch(epoll, started.socket, tag(started.pid, tag_socket));
    watch(epoll, started.pidfd, tag(started.pid, tag_pidfd));
    // The first program is the machine's own in a replay too.
    if (record && started.pid != owner) {
      record->started(started.command, started.parent != 0, clock::now());
    }
  };
  processes.on_finish = [&](process& ending) {
    core.forget(ending);
    epoll_ctl(epoll, EPOLL_CTL_DEL, ending.socket, nullptr);
    epoll_ctl(epoll, EPOLL_CTL_DEL, ending.pidfd, nullptr);
  };
  core.on_interest = [&](process& which, bool read, bool write) {
    epoll_event event{};
    event.events = (read ? EPOLLIN : 0u) | (write ? EPOLLOUT : 0u);
    event.data.u64 = tag(which.pid, tag_socket);
    epoll_ctl(epoll, EPOLL_CTL_MOD, which.socket, &event);
  };

  spawn_extras owner_extras{framebuffer.fd(), framebuffer.bytes()};
  process* first = processes.start(chosen.first, owner_extras, error);
  if (first == nullptr || first->pid != owner) {
    fprintf(stderr, "machine: cannot start the first program: %s\n", error.c_str());
    return exit_bad_start;
  }

  std::optional<session> scripted;
  if (commands) {
    scripted.emplace(std::move(*commands),
                     session_context{framebuffer, devices, processes, core, owner, chosen.output});
  }

  const int display_events = windowed ? window.event_fd() : -1;
  if (display_events >= 0) watch(epoll, display_events, tag(0, tag_display));
  presenter picture;
  const auto owner_frames_drawn = [&]() -> uint64_t {
    process* drawer = processes.find(owner);
    return drawer ? __atomic_load_n(&drawer->mailbox->frames_unpaused, __ATOMIC_ACQUIRE) : 0;
  };

  const clock::time_point started = clock::now();
  int result = 0;
  bool running = true;
  // The host's input goes in first in every turn, before the processes' packets are served and
  // the screen is shown, so that the window manager is woken as soon as the loop is; and again
  // after a presentation, which may have read host events off the connection where the loop's
  // wait does not see them. A closed window is an ordinary end.
  const auto take_host_events = [&] {
    if (running && !window.pump(devices)) {
      result = 0;
      running = false;
    }
  };
  while (running) {
    // With a window, the presenter says when to look again (and the display's events wake the
    // loop); a script checks its waits; otherwise only the processes wake the machine.
    clock::duration timeout = scripted ? milliseconds(1) : milliseconds(100);
    if (windowed) {
      timeout = std::min(timeout, picture.wait(clock::now()));
      if (display_events < 0) timeout = std::min<clock::duration>(timeout, display_poll);
    }
    epoll_event events[32];
    const int ready = wait_for_events(epoll, events, 32, timeout);
    if (windowed) take_host_events();
    for (int i = 0; i < ready; ++i) {
      const uint64_t kind = events[i].data.u64 & 3;
      const uint64_t pid = events[i].data.u64 >> 2;
      if (kind == tag_signal) {
        // Stopped from outside: the programs, in groups of their own, are ended below.
        signalfd_siginfo stop{};
        if (read(signals, &stop, sizeof stop) == sizeof stop) {
          result = 128 + static_cast<int>(stop.ssi_signo);
          running = false;
        }
        continue;
      }
      if (kind == tag_display) continue;  // taken above
      process* source = processes.find(pid);
      if (source == nullptr) continue;
      // A process that ended may have left packets behind; they are served first.
      const bool alive = core.serve(*source) && kind != tag_pidfd;
      if (alive) continue;
      const std::string program = source->program;
      const process_end end = processes.finish(pid);
      if (pid == owner) {
        // The system ends with its first program, and reports how that ended.
        if (end.signal != 0 || end.status != 0) {
          fprintf(stderr, "machine: %s, the framebuffer's owner, has ended (%s)\n", program.c_str(),
                  describe(end).c_str());
        }
        result = end.signal != 0 ? 1 : end.status;
        running = false;
      } else if (end.signal != 0 && !end.by_machine) {
        // Once, as the process leaves the table.
        fprintf(stderr, "machine: %s (process %llu) %s\n", program.c_str(),
                static_cast<unsigned long long>(pid), describe(end).c_str());
      }
    }
    const clock::time_point now = clock::now();
    core.turn();
    if (windowed) {
      const presentation shown = picture.turn(framebuffer, now, owner_frames_drawn(),
                                              devices.changes(), window.take_redraw_request());
      if (shown.show) {
        window.present(framebuffer, shown.bands, shown.whole);
        take_host_events();
      }
      if (record) record->tick(now);
    }
    // A script drives the machine as a user would, and counts its waits in the window manager's
    // frames: the clock stays lively until it is over.
    if (scripted) status.note_activity();
    if (running && scripted && !scripted->step(now)) {
      result = scripted->result();
      running = false;
    }
    if (running && chosen.time_limit_ms > 0 &&
        now - started >= milliseconds(chosen.time_limit_ms)) {
      fprintf(stderr, "machine: the time limit of %lld ms is over\n",
              static_cast<long long>(chosen.time_limit_ms));
      result = exit_time_limit;
      running = false;
    }
  }
  if (record) record->finish(clock::now());
  // The machine ends its programs itself, while the kernel that forgets them is still there (the
  // table's own clean-up would run after the kernel is gone).
  for (uint64_t pid : processes.pids()) processes.finish(pid);
  return result;
}

}  // namespace

}  // namespace machine

int main(int argc, char** argv) {
  std::string error;
  machine::request asked = machine::request::run;
  const auto chosen = machine::parse_options(argc, argv, error, asked);
  if (asked != machine::request::run) {
    fputs(asked == machine::request::help ? machine::usage : machine::version, stdout);
    return machine::exit_ok;
  }
  if (!chosen) {
    fprintf(stderr, "machine: %s\n(machine --help lists the options)\n", error.c_str());
    return machine::exit_bad_start;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  return machine::run(*chosen);
}
