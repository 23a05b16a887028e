#include "outbox.h"

#include <errno.h>
#include <unistd.h>

#include "fds.h"
#include "host/link/packet.h"

namespace machine {

void outbox::push(int socket, const mlink::header& head, int fd) {
  if (broken_) return;
  const int copy = fd >= 0 ? lift_fd(fcntl(fd, F_DUPFD_CLOEXEC, 10)) : -1;
  // Without a copy of its descriptor the packet would say something untrue; a machine out of
  // descriptors sends it without one, and the process sees a failed sharing or allocation.
  waiting_.push_back({head, copy});
  if (copy >= 0) ++descriptors_;
  flush(socket);
}

bool outbox::flush(int socket) {
  while (!broken_ && !waiting_.empty()) {
    packet& next = waiting_.front();
    if (!mlink::send_packet(socket, next.head, nullptr, next.fd, false)) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      // The process has gone; nothing more will reach it.
      broken_ = true;
      clear();
      return false;
    }
    if (next.fd >= 0) {
      close(next.fd);
      --descriptors_;
    }
    waiting_.pop_front();
  }
  return !broken_;
}

void outbox::clear() {
  for (packet& left : waiting_) {
    if (left.fd >= 0) close(left.fd);
  }
  waiting_.clear();
  descriptors_ = 0;
}

}  // namespace machine
