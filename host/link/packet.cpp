/*
 * Carries packets over a socket, one message each: a header, then as many payload bytes as its
 * length field says, with at most one file descriptor alongside. Both directions retry when a
 * signal interrupts them and block only if asked. The receiver checks the sizes before accepting;
 * it closes the descriptors of a malformed message itself, while an accepted one passes to the
 * caller in out.fd.
 */
#include "packet.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mlink {

namespace {

// Room for a few descriptors, so that a sender who attaches too many is seen and all are closed.
constexpr size_t descriptor_room = 8;

void close_all(const int* fds, size_t count) {
  for (size_t i = 0; i < count; ++i) close(fds[i]);
}

}  // namespace

bool send_packet(int socket, const header& head, const void* payload, int fd, bool wait) {
  iovec parts[2] = {{const_cast<header*>(&head), sizeof head},
                    {const_cast<void*>(payload), head.length}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = head.length > 0 ? 2 : 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  if (fd >= 0) {
    memset(control, 0, sizeof control);
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* item = CMSG_FIRSTHDR(&message);
    item->cmsg_level = SOL_SOCKET;
    item->cmsg_type = SCM_RIGHTS;
    item->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(item), &fd, sizeof fd);
  }
  // A send to a closed peer fails with EPIPE instead of raising SIGPIPE, which would end the
  // process by default.
  const int flags = MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT);
  for (;;) {
    const ssize_t sent = sendmsg(socket, &message, flags);
    if (sent >= 0) return static_cast<size_t>(sent) == sizeof head + head.length;
    if (errno != EINTR) return false;
  }
}

received receive_packet(int socket, packet& out, bool wait) {
  // Set first, so that no earlier packet's descriptor shows after a result that brings none.
  out.fd = -1;
  iovec parts[2] = {{&out.head, sizeof out.head}, {out.payload, sizeof out.payload}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = 2;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * descriptor_room)];
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const int flags = MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT);
  ssize_t size;
  do {
    size = recvmsg(socket, &message, flags);
  } while (size < 0 && errno == EINTR);
  if (size < 0)
    return errno == EAGAIN || errno == EWOULDBLOCK ? received::empty : received::hung_up;

  int fds[descriptor_room];
  size_t fd_count = 0;
  for (cmsghdr* item = CMSG_FIRSTHDR(&message); item != nullptr;
       item = CMSG_NXTHDR(&message, item)) {
    if (item->cmsg_level != SOL_SOCKET || item->cmsg_type != SCM_RIGHTS) continue;
    // cmsg_len includes the control header: two descriptors leave 8 bytes after it, so count is 2.
    const size_t count = (item->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count && fd_count < descriptor_room; ++i) {
      memcpy(&fds[fd_count++], CMSG_DATA(item) + i * sizeof(int), sizeof(int));
    }
  }
  if (size == 0 && fd_count == 0) return received::hung_up;
  const bool cut = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
  // The first test keeps the subtraction from wrapping; a message of a header plus 10 bytes must
  // state length 10.
  const bool sized = static_cast<size_t>(size) >= sizeof out.head &&
                     out.head.length == static_cast<size_t>(size) - sizeof out.head;
  if (cut || !sized || fd_count > 1) {
    close_all(fds, fd_count);
    return received::malformed;
  }
  if (fd_count == 1) out.fd = fds[0];
  return received::packet;
}

}  // namespace mlink
