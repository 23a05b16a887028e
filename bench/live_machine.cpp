/*
 * Runs the window manager and its client programs on a background thread while the calling thread
 * injects input and asks when rows were shown. start() sets up the status block, framebuffer,
 * input devices and wake-up descriptor before the thread exists, then waits for it to report
 * success or failure. The loop then sleeps in epoll, serves processes, gives the kernel its turn
 * and, with a window, presents the framebuffer. One lock guards the devices and another the
 * presentation records, while start-up, stopping and the input count pass through atomics.
 */
#include "live_machine.h"

#include <stdio.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "display.h"
#include "fds.h"
#include "kernel.h"
#include "presenter.h"
#include "process_table.h"

namespace bench {

namespace {

// The loop looks up the frame counter under this id, so it relies on the window manager, started
// first, having process id 1.
constexpr uint64_t owner = 1;
constexpr uint16_t screen_width = 1024;
constexpr uint16_t screen_height = 768;

// The low two bits of the epoll data hold the tag and the rest the process id. The pidfd of
// process 5 gives 5 << 2 | 1 = 21, which decodes as 21 & 3 = 1 and 21 >> 2 = 5.
enum : uint64_t { tag_socket = 0, tag_pidfd = 1, tag_input = 2, tag_display = 3 };

void watch(int epoll, int fd, uint64_t data) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = data;
  epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
}

}  // namespace

bool live_machine::start(const std::vector<std::string>& programs, bool windowed) {
  if (!status_.create() || !framebuffer_.create(screen_width, screen_height)) return false;
  status_.set_framebuffer(framebuffer_.width(), framebuffer_.height(), framebuffer_.pitch(), owner);
  devices_ = std::make_unique<machine::input>(status_, framebuffer_.width(), framebuffer_.height());
  input_event_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this, programs, windowed] { loop(programs, windowed); });
  while (started_.load(std::memory_order_acquire) == 0) std::this_thread::yield();
  return started_.load() > 0;
}

live_machine::~live_machine() {
  // The loop is not woken for this; it sees the flag after at most its 100 ms wait. The join must
  // precede the close, since the loop still polls and reads the descriptor. After an early failure
  // in start() there is no thread to join.
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  if (input_event_ >= 0) close(input_event_);
}

void live_machine::move_to(int x, int y) {
  std::lock_guard hold(devices_lock_);
  devices_->move_to(x, y);
  // Counted after the devices have changed, with release order, so a loop that acquires the new
  // count also sees the input behind it. The write below then ends the loop's wait.
  input_changes_.fetch_add(1, std::memory_order_release);
  const uint64_t one = 1;
  if (write(input_event_, &one, sizeof one) < 0) return;
}

void live_machine::set_buttons(uint8_t buttons) {
  std::lock_guard hold(devices_lock_);
  devices_->set_buttons(buttons);
  input_changes_.fetch_add(1, std::memory_order_release);
  const uint64_t one = 1;
  if (write(input_event_, &one, sizeof one) < 0) return;
}

// Records are appended in time order, so the first match is the earliest. Row ranges are half
// open: a band at y 100 of height 20 matches rows 110 to 130, but not 120 to 130.
std::optional<live_machine::presentation_time> live_machine::presented(clock::time_point after,
                                                                       int first, int end) const {
  std::lock_guard hold(presented_lock_);
  for (const presentation_record& record : presented_) {
    if (record.look < after) continue;
    for (const machine::screen_band& band : record.bands) {
      if (band.y < end && first < band.y + band.height)
        return presentation_time{record.look, record.end};
    }
  }
  return std::nullopt;
}

// The machine's loop (host/machine/main.cpp) without its script and signals.
void live_machine::loop(std::vector<std::string> programs, bool windowed) {
  machine::process_table processes(status_, MACHINE_ROOT, MACHINE_PROGRAMS);
  machine::kernel core(processes);
  const int epoll = epoll_create1(EPOLL_CLOEXEC);
  processes.on_start = [&](machine::process& started) {
    watch(epoll, started.socket, started.pid << 2 | tag_socket);
    watch(epoll, started.pidfd, started.pid << 2 | tag_pidfd);
  };
  processes.on_finish = [&](machine::process& ending) {
    core.forget(ending);
    epoll_ctl(epoll, EPOLL_CTL_DEL, ending.socket, nullptr);
    epoll_ctl(epoll, EPOLL_CTL_DEL, ending.pidfd, nullptr);
  };
  core.on_interest = [&](machine::process& which, bool read, bool write) {
    epoll_event event{};
    event.events = (read ? EPOLLIN : 0u) | (write ? EPOLLOUT : 0u);
    // EPOLL_CTL_MOD replaces the data along with the events, so the tag and process id have to be
    // given again.
    event.data.u64 = which.pid << 2 | tag_socket;
    epoll_ctl(epoll, EPOLL_CTL_MOD, which.socket, &event);
  };

  machine::display window;
  machine::presenter picture;
  watch(epoll, input_event_, tag_input);
  bool ready = true;
  if (windowed) {
    ready = window.open(framebuffer_, {});
    if (ready && window.event_fd() >= 0) watch(epoll, window.event_fd(), tag_display);
  }
  std::string error;
  machine::process* manager =
      ready ? processes.start("wm", {framebuffer_.fd(), framebuffer_.bytes()}, error) : nullptr;
  ready = manager != nullptr;
  // Stored before started_, so that frames() can already read the mailbox when start() returns
  // true.
  if (ready) owner_mailbox_.store(manager->mailbox, std::memory_order_release);
  if (!ready) fprintf(stderr, "live machine: %s\n", error.empty() ? "no window" : error.c_str());
  started_.store(ready ? 1 : -1, std::memory_order_release);
  // The other programs start once the window manager has run its first frame, by when it has
  // started "test": they come after it in the cascade of new windows, and above it.
  bool others_started = programs.empty();

  // The virtual server has no user, but may report the pointer inside the new window; its events
  // are taken first in every turn and after a presentation, as the machine takes them.
  const auto take_host_events = [&] {
    std::lock_guard hold(devices_lock_);
    window.pump(*devices_);
  };
  while (ready && !stop_.load()) {
    clock::duration timeout = std::chrono::milliseconds(100);
    if (windowed) timeout = std::min(timeout, picture.wait(clock::now()));
    epoll_event events[32];
    const int count = machine::wait_for_events(epoll, events, 32, timeout);
    if (windowed) take_host_events();
    for (int i = 0; i < count; ++i) {
      const uint64_t kind = events[i].data.u64 & 3;
      const uint64_t pid = events[i].data.u64 >> 2;
      if (kind == tag_display) continue;
      if (kind == tag_input) {
        uint64_t injected = 0;
        // Reading resets the eventfd to zero. Left unread, it would stay readable and each later
        // wait would return at once.
        if (read(input_event_, &injected, sizeof injected) < 0) continue;
        continue;
      }
      machine::process* source = processes.find(pid);
      // One batch can hold both the socket and the pidfd of a process; once the first has finished
      // it, the second finds nothing.
      if (source == nullptr) continue;
      if (!core.serve(*source) || kind == tag_pidfd) processes.finish(pid);
    }
    // Taken before the framebuffer is examined and kept as the record's look time, so a look at or
    // after a given moment proves that the examination came later too.
    const clock::time_point now = clock::now();
    core.turn();
    if (!others_started && frames() > 0) {
      others_started = true;
      for (const std::string& command : programs) {
        if (!processes.start(command, {}, error))
          fprintf(stderr, "live machine: %s\n", error.c_str());
      }
    }
    if (windowed) {
      machine::process* drawer = processes.find(owner);
      const uint64_t drawn =
          drawer ? __atomic_load_n(&drawer->mailbox->frames_unpaused, __ATOMIC_ACQUIRE) : 0;
      const machine::presentation shown =
          picture.turn(framebuffer_, now, drawn, input_changes_.load(std::memory_order_acquire),
                       window.take_redraw_request());
      if (shown.show) {
        window.present(framebuffer_, shown.bands, shown.whole);
        {
          std::lock_guard hold(presented_lock_);
          presented_.push_back({now, clock::now(), shown.bands});
        }
        take_host_events();
      }
    }
  }
  close(epoll);
}

}  // namespace bench
