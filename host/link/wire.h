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
  // id; a[0] recipient, a[1] first page, a[2] pages; the block's memfd attached. Answered at once
  // with a[0] the address the pages get in the recipient (0 on failure); the recipient maps them
  // there when its `map` comes, and the sender's later messages to it wait until it has.
  share = 4,
  exec = 5,      // id; payload the command line. Answered with a[0] the new pid or 0
  mapped = 6,    // id the address of a `map`; a[0] 1 when the pages are mapped there, 0 when not
  reserve = 7,   // a[0] first address, a[1] pages of the sender's share range; no answer; once
  unshared = 8,  // a[0] address of a block shared into the sender that it has let go; no answer
  // a[0] a type whose queue the sender took from while `backlog` was set. Answered (a[0] 1) once
  // the queue is refilled when id is not 0
  drained = 9,
  // a[0] a process that shares memory with the sender (either way): its sleep ends as a message
  // would end it, with no message; no answer
  wake = 10,
  // machine -> process
  answer = 64,  // id of the request; a[0] its result
  // id the address in the share range; a[0] the sharer, a[1] first page, a[2] pages; the memfd
  // attached. Answered by `mapped`
  map = 65,
  // id the address of a block shared into the process; a[0] its sharer, which has ended. The
  // process gives the block back (and says `unshared`) unless it has taken a message from the
  // sharer that points into it.
  sharer_ended = 66,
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
// Every process reserves this much address space at its start, inaccessible, and tells the machine
// where it lies: the machine places the blocks shared with the process there, so that a sharer
// learns the address at once and never waits on the recipient. Blocks are kept apart by a page
// that stays inaccessible.
inline constexpr uint64_t share_range_pages = uint64_t{1} << 26;  // 256 GiB

// The descriptors a started process finds open, and the environment that names them.
inline constexpr int socket_fd = 3;
inline constexpr int status_fd = 4;
inline constexpr int mailbox_fd = 5;
inline constexpr int framebuffer_fd = 6;  // the framebuffer's owner only
inline constexpr const char pid_variable[] = "MACHINE_PID";
inline constexpr const char root_variable[] = "MACHINE_ROOT";
inline constexpr const char framebuffer_variable[] = "MACHINE_FRAMEBUFFER";

}  // namespace mlink
