// "trespasser MODE ...": a process of the hosted system that does not use the system library. It
// speaks the machine's packets itself, the way a hostile program would, to test what the machine
// promises every other process. It aims at the framebuffer's owner (the window manager, or the
// `promises` program that stands in for it) and reports with a message of type 7 whose bytes 1 to
// 8 hold a count.
//   mute REQUESTS          reserves a share range, sends REQUESTS window requests, says it is
//                          ready and then never reads its socket
//   unread-answers COUNT   sends COUNT requests before it reads any answer, then counts them
//   share-flood COUNT      shares one page with the owner COUNT times without waiting for answers
//   flood TYPE COUNT ZEROS sends COUNT messages of TYPE, then ZEROS of type 0
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "host/link/packet.h"
#include "host/link/status_page.h"
#include "host/link/wire.h"

namespace {

uint64_t owner = 0;

void send_message(uint8_t type, uint64_t value) {
  uint8_t message[mlink::message_size] = {type};
  memcpy(message + 1, &value, sizeof value);
  mlink::send_packet(mlink::socket_fd, {mlink::op::send, mlink::message_size, 0, {owner}}, message,
                     -1, true);
}

// Waits for the answer to the request with this id, letting go of every other packet.
uint64_t await_answer(uint64_t id, int* fd) {
  mlink::packet packet;
  for (;;) {
    if (mlink::receive_packet(mlink::socket_fd, packet, true) != mlink::received::packet) exit(2);
    if (packet.head.operation == mlink::op::answer && packet.head.id == id) {
      *fd = packet.fd;
      return packet.head.a[0];
    }
    if (packet.fd >= 0) close(packet.fd);
  }
}

[[noreturn]] void stay() {
  for (;;) sleep(1000);
}

void mute(uint64_t requests) {
  const uint64_t bytes = mlink::share_range_pages * mlink::page_size;
  void* range = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (range == MAP_FAILED) exit(2);
  mlink::send_packet(
      mlink::socket_fd,
      {mlink::op::reserve, 0, 0, {reinterpret_cast<uint64_t>(range), mlink::share_range_pages}},
      nullptr, -1, true);
  for (uint64_t i = 0; i < requests; ++i) {
    // A window request: type 0, request 0, at (10, 10), 100 x 100.
    uint8_t request[mlink::message_size] = {0, 0, 10, 0, 10, 0, 100, 0, 100, 0};
    mlink::send_packet(mlink::socket_fd, {mlink::op::send, mlink::message_size, 0, {owner}},
                       request, -1, true);
  }
  send_message(7, 0);
  stay();
}

void unread_answers(uint64_t count) {
  // Requests of no pages: each is answered, with 0 and no descriptor.
  for (uint64_t id = 1; id <= count; ++id) {
    if (!mlink::send_packet(mlink::socket_fd, {mlink::op::alloc, 0, id, {0}}, nullptr, -1, true)) {
      exit(2);
    }
  }
  uint64_t answered = 0;
  mlink::packet packet;
  // Every answer is in or on its way; two seconds without one means the rest were lost.
  for (int idle_ms = 0; answered < count && idle_ms < 2000;) {
    const mlink::received got = mlink::receive_packet(mlink::socket_fd, packet, false);
    if (got == mlink::received::empty) {
      usleep(1000);
      ++idle_ms;
      continue;
    }
    if (got != mlink::received::packet) break;
    idle_ms = 0;
    if (packet.head.operation == mlink::op::answer && packet.head.id >= 1 &&
        packet.head.id <= count) {
      ++answered;
    }
    if (packet.fd >= 0) close(packet.fd);
  }
  send_message(7, answered);
}

void share_flood(uint64_t count) {
  int block = -1;
  if (!mlink::send_packet(mlink::socket_fd, {mlink::op::alloc, 0, 1, {1}}, nullptr, -1, true) ||
      await_answer(1, &block) == 0 || block < 0) {
    exit(2);
  }
  for (uint64_t id = 2; id < count + 2; ++id) {
    mlink::send_packet(mlink::socket_fd, {mlink::op::share, 0, id, {owner, 0, 1}}, nullptr, block,
                       true);
  }
  send_message(7, count);
}

void flood(uint8_t type, uint64_t count, uint64_t zeros) {
  for (uint64_t i = 0; i < count; ++i) send_message(type, i);
  for (uint64_t i = 0; i < zeros; ++i) send_message(0, i);
}

uint64_t number(int argc, char** argv, int index) {
  return index < argc ? strtoull(argv[index], nullptr, 0) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto* status = static_cast<const mlink::status_page*>(mmap(
      nullptr, mlink::status_pages * mlink::page_size, PROT_READ, MAP_SHARED, mlink::status_fd, 0));
  if (status == MAP_FAILED || argc < 2) return 2;
  owner = status->framebuffer_owner;
  const std::string mode = argv[1];
  if (mode == "mute") {
    mute(number(argc, argv, 2));
  } else if (mode == "unread-answers") {
    unread_answers(number(argc, argv, 2));
  } else if (mode == "share-flood") {
    share_flood(number(argc, argv, 2));
  } else if (mode == "flood") {
    flood(static_cast<uint8_t>(number(argc, argv, 2)), number(argc, argv, 3),
          number(argc, argv, 4));
  } else {
    fprintf(stderr, "trespasser: no mode %s\n", mode.c_str());
    return 2;
  }
  return 0;
}
