#include "outbox.h"

#include <errno.h>
#include <unistd.h>

#include "fds.h"
#include "host/link/packet.h"

namespace machine {

void outbox::count(const packet& which, int change) {
  if (which.fd >= 0) descriptors_ += change;
  if (!which.answer) return;
  answers_ += change;
  if (which.fd >= 0) answer_descriptors_ += change;
}

bool outbox::push(int socket, const mlink::header& head, int fd, bool answer, bool may_wait) {
  if (broken_) return true;
  if (waiting_.empty()) {
    if (mlink::send_packet(socket, head, nullptr, fd, false)) return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      broken_ = true;
      return true;
    }
  }
  if (!may_wait) return false;
  // Without a copy of its descriptor the packet cannot go as it is; a machine out of descriptors
  // sends it without one, and the process sees a failed sharing or allocation.
  const int copy = fd >= 0 ? lift_fd(fcntl(fd, F_DUPFD_CLOEXEC, 10)) : -1;
  waiting_.push_back({head, copy, answer});
  count(waiting_.back(), 1);
  flush(socket);
  return true;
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
    count(next, -1);
    if (next.fd >= 0) close(next.fd);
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
  answers_ = 0;
  answer_descriptors_ = 0;
}

}  // namespace machine
