// Small helpers for the descriptors the machine holds.
#pragma once

#include <fcntl.h>
#include <sys/epoll.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

namespace machine {

// Moves a descriptor to 10 or above, close-on-exec, so that it can never sit where a started
// process expects its own descriptors (3 to 6).
inline int lift_fd(int fd) {
  if (fd < 0 || fd >= 10) return fd;
  const int lifted = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return lifted;
}

// Waits for events at most `longest`, to the microsecond where epoll's own timeout would round to
// whole milliseconds.
inline int wait_for_events(int epoll, epoll_event* events, int count,
                           std::chrono::nanoseconds longest) {
  if (longest < std::chrono::nanoseconds::zero()) longest = std::chrono::nanoseconds::zero();
  const timespec timeout{static_cast<time_t>(longest.count() / 1000000000),
                         static_cast<long>(longest.count() % 1000000000)};
  return epoll_pwait2(epoll, events, count, &timeout, nullptr);
}

}  // namespace machine
