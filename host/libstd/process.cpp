// Programs, threads and the end of the process.
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "hosted.h"
#include "platform/libstd.h"

// Gives 0 at once for a null, empty or oversized command; hosted::call also gives 0 when no answer
// comes in time.
uint64_t std_exec(const char* command, uint64_t length, uint64_t, uint64_t) {
  if (command == nullptr || length == 0 || length > mlink::payload_capacity) return 0;
  return hosted::call({mlink::op::exec, static_cast<uint32_t>(length), 0, {}}, command, -1,
                      nullptr);
}

uint64_t std_thread(std_thread_function function, const char* name, uint64_t name_size) {
  if (function == nullptr) return 0;
  // Linux keeps 15 bytes of a thread's name.
  char short_name[16] = {};
  if (name != nullptr && name_size > 0) {
    // A 20-byte name is cut to 15, leaving the last zero byte to end it.
    memcpy(short_name, name, name_size < sizeof short_name ? name_size : sizeof short_name - 1);
  }
  // The thread can outlive short_name, so it owns a copy.
  std::thread thread([function, copy = std::string(short_name)] {
    pthread_setname_np(pthread_self(), copy.c_str());
    function();
  });
  thread.detach();
  return 1;
}

void std_syscall_empty() {
  libstd::exit();
}

void libstd::exit() {
  // _exit leaves stdio buffers unwritten, so they are flushed first.
  fflush(nullptr);
  _exit(0);
}
