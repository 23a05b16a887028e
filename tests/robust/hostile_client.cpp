// "hostile SEED [TURNS [ENDS]]": a client process of the hosted system that does, for TURNS turns
// (a millisecond each, 2000 by default), everything a client can do to its windows and the window
// manager's request queue (tests/robust/hostile.h), and ends itself at a random moment (unless ENDS
// is 0, for a client that a test kills) or after the last turn. It prints its seed first, so that a
// run can be replayed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "clients/lib/client.h"
#include "platform/libstd.h"
#include "tests/robust/hostile.h"

namespace {

class ProcessEnv {
 public:
  explicit ProcessEnv(uint64_t manager) : manager_(manager) {}

  void request(int16_t x, int16_t y, uint16_t width, uint16_t height, uint8_t kind) {
    wm_message message = client_request(x, y, width, height);
    message.request.request = kind;
    std_ipc_send(manager_, &message);
  }

  // The windows the replies have brought so far. Its size is read from the descriptor as the window
  // manager wrote it, before this client has had a chance to scribble over it.
  std::vector<robust::HostileWindow> windows() {
    take_replies();
    return windows_;
  }

  void end() { libstd::exit(); }

  // Replies carry the new windows; event messages are read and dropped, so that they do not pile
  // up in the mailbox.
  void take_replies() {
    wm_message message{};
    while (std_ipc_receive_by_type(&message, WM_MESSAGE_TYPE_WINDOW) != 0) {
      const uint64_t address = client_reply_address(message);
      if (address == 0) continue;
      auto* descriptor = reinterpret_cast<wm_descriptor*>(address);
      windows_.push_back({descriptor, uint64_t{descriptor->width} * descriptor->height});
    }
    while (std_ipc_receive_by_type(&message, WM_MESSAGE_TYPE_KEYBOARD) != 0) {
    }
    while (std_ipc_receive_by_type(&message, WM_MESSAGE_TYPE_MOUSE) != 0) {
    }
  }

 private:
  uint64_t manager_;
  std::vector<robust::HostileWindow> windows_;
};

}  // namespace

extern "C" void _entry(uint64_t length, char* text) {
  const std::string arguments(text, length);
  char* rest = nullptr;
  const uint64_t seed = std::strtoull(arguments.c_str(), &rest, 0);
  const uint64_t turns = *rest != '\0' ? std::strtoull(rest, &rest, 0) : 2000;
  const bool ends = *rest != '\0' ? std::strtoull(rest, nullptr, 0) != 0 : true;
  std::printf("hostile: seed %llu, %llu turns\n", static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(turns));
  std::fflush(stdout);

  ProcessEnv env(client_manager_pid());
  robust::Hostile hostile(seed, ends);
  for (uint64_t turn = 0; turn < turns; ++turn) {
    env.take_replies();
    for (int i = 0; i < 4; ++i) hostile.act(env);
    // Its pace is the host's millisecond: the library's sleep would end at every reply it gets
    // and let it run flat out.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  libstd::exit();
}
