// The packets that travel over a process's socket to the machine and back. One packet is one
// SOCK_SEQPACKET record: this header, then the payload its length names. File descriptors ride
// along as SCM_RIGHTS where an operation says so.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace mlink {

enum class op : uint32_t {
  // process -> machine
  send = 1,     // a[0] recipient; payload the 40-byte message
  alloc = 2,    // id; a[0] pages. Answered by `answer` with a[0] 1 and the block's memfd
  release = 3,  // a[0] device, a[1] inode of a block the sender owns; no answer
  share = 4,    // id; a[0] recipient, a[1] first page, a[2] pages; the block's memfd attached
  exec = 5,     // id; payload the command line. Answered with a[0] the new pid or 0
  mapped = 6,   // id of a `map`; a[0] the address the block got, 0 on failure
  // machine -> process
  answer = 64,  // id of the request; a[0] its result
  map = 65,     // id; a[1] first page, a[2] pages; the memfd attached. Answered by `mapped`
};

struct __attribute__((packed)) header {
  op operation;
  uint32_t length;  // payload bytes after the header
  uint64_t id;      // chosen by whoever asks; echoed in the answer
  uint64_t a[3];
};
static_assert(offsetof(header, operation) == 0);
static_assert(offsetof(header, length) == 4);
static_assert(offsetof(header, id) == 8);
static_assert(offsetof(header, a) == 16);
static_assert(sizeof(header) == 40);

inline constexpr size_t message_size = 40;
inline constexpr size_t payload_capacity = 4096;
inline constexpr size_t packet_capacity = sizeof(header) + payload_capacity;
inline constexpr uint64_t page_size = 4096;

// The descriptors a started process finds open, and the environment that names them.
inline constexpr int socket_fd = 3;
inline constexpr int status_fd = 4;
inline constexpr int mailbox_fd = 5;
inline constexpr int framebuffer_fd = 6;  // the framebuffer's owner only
inline constexpr const char pid_variable[] = "MACHINE_PID";
inline constexpr const char root_variable[] = "MACHINE_ROOT";
inline constexpr const char framebuffer_variable[] = "MACHINE_FRAMEBUFFER";

}  // namespace mlink
