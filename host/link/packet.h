// One packet over a SOCK_SEQPACKET socket, with at most one descriptor attached.
#pragma once

#include <stdint.h>

#include "wire.h"

namespace mlink {

struct packet {
  header head;
  uint8_t payload[payload_capacity];
  int fd = -1;  // attached descriptor, owned by whoever holds the packet
};

// Sends the header and head.length payload bytes, with fd attached when it is not -1. Never raises
// SIGPIPE; with wait false it fails instead of blocking on a full socket, errno then EAGAIN.
bool send_packet(int socket, const header& head, const void* payload, int fd, bool wait);

enum class received { packet, empty, hung_up, malformed };

// Takes one packet. A packet whose size does not match its header, that was cut short, or that
// carries more than one descriptor is `malformed`; every descriptor that came with it is closed.
received receive_packet(int socket, packet& out, bool wait);

}  // namespace mlink
