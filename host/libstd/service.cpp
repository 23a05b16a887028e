#include <errno.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "host/link/packet.h"
#include "hosted.h"

namespace hosted {

process_link self;
thread_local bool on_main_thread;

namespace {

struct waiting_call {
  bool done = false;
  uint64_t result = 0;
  int fd = -1;
};

std::mutex calls_lock;
std::condition_variable calls_changed;
std::map<uint64_t, waiting_call> calls;
uint64_t next_call_id = 1;

void take_answer(mlink::packet& packet) {
  std::lock_guard hold(calls_lock);
  auto found = calls.find(packet.head.id);
  if (found == calls.end()) {
    if (packet.fd >= 0) close(packet.fd);
    return;
  }
  found->second.done = true;
  found->second.result = packet.head.a[0];
  found->second.fd = packet.fd;
  calls_changed.notify_all();
}

void take_block(mlink::packet& packet) {
  const uintptr_t address = packet.head.id;
  const bool mapped = hosted::map_shared_in(packet.fd, address, packet.head.a[1], packet.head.a[2],
                                            packet.head.a[0]);
  // The mapping keeps the memory; the descriptor is not needed to reach it.
  if (packet.fd >= 0) close(packet.fd);
  notify({mlink::op::mapped, 0, address, {mapped ? 1u : 0u}}, nullptr);
}

void serve() {
  mlink::packet packet;
  for (;;) {
    switch (mlink::receive_packet(self.socket, packet, true)) {
      case mlink::received::hung_up:
        // The machine is gone, and with it the system this process belonged to.
        _exit(0);
      case mlink::received::empty:
      case mlink::received::malformed:
        continue;
      case mlink::received::packet:
        break;
    }
    if (packet.head.operation == mlink::op::answer) {
      take_answer(packet);
    } else if (packet.head.operation == mlink::op::map) {
      take_block(packet);
    } else if (packet.head.operation == mlink::op::sharer_ended) {
      give_back_if_untaken(packet.head.id, packet.head.a[0]);
    } else if (packet.fd >= 0) {
      close(packet.fd);
    }
  }
}

}  // namespace

bool send(const mlink::header& head, const void* payload, int fd) {
  // The machine reads every process's socket in turn, so a full socket has room again soon; the
  // wait is bounded all the same, like every call's.
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(call_patience_ms);
  while (!mlink::send_packet(self.socket, head, payload, fd, false)) {
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || std::chrono::steady_clock::now() >= give_up) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

uint64_t call(mlink::header head, const void* payload, int fd, int* received_fd) {
  std::unique_lock hold(calls_lock);
  head.id = next_call_id++;
  waiting_call& entry = calls[head.id];
  hold.unlock();
  const bool sent = send(head, payload, fd);
  hold.lock();
  if (sent) {
    calls_changed.wait_for(hold, std::chrono::milliseconds(call_patience_ms),
                           [&] { return entry.done; });
  }
  const uint64_t result = entry.done ? entry.result : 0;
  if (received_fd != nullptr) {
    *received_fd = entry.fd;
  } else if (entry.fd >= 0) {
    close(entry.fd);
  }
  // An answer that comes after this finds no call and is let go.
  calls.erase(head.id);
  return result;
}

void notify(const mlink::header& head, const void* payload) {
  send(head, payload, -1);
}

void start_service() {
  std::thread(serve).detach();
}

}  // namespace hosted
