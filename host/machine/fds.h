// Small helpers for the descriptors the machine holds.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace machine {

// Moves a descriptor to 10 or above, close-on-exec, so that it can never sit where a started
// process expects its own descriptors (3 to 6).
inline int lift_fd(int fd) {
  if (fd < 0 || fd >= 10) return fd;
  const int lifted = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return lifted;
}

}  // namespace machine
