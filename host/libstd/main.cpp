// Every hosted program starts here, as the system's loader would start it: connected to the
// machine, with the service thread running, then the program's _entry with its argument text (the
// words after the program's name, separated by single blanks).
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <string>

#include "hosted.h"
#include "platform/libstd.h"

extern "C" void _entry(uint64_t length, char* text);

namespace {

void* map_shared(int fd, size_t bytes, int protection) {
  void* address = mmap(nullptr, bytes, protection, MAP_SHARED, fd, 0);
  return address == MAP_FAILED ? nullptr : address;
}

// Every block a process holds keeps a descriptor, so allow as many as the system lets it have.
void raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

bool connect_to_machine(const char* program) {
  const char* pid = getenv(mlink::pid_variable);
  const char* root = getenv(mlink::root_variable);
  if (pid == nullptr || root == nullptr) {
    fprintf(stderr, "%s: this program runs inside the machine; start it with the machine program\n",
            program);
    return false;
  }
  hosted::self.pid = strtoull(pid, nullptr, 10);
  hosted::self.socket = mlink::socket_fd;
  hosted::self.root = open(root, O_PATH | O_DIRECTORY | O_CLOEXEC);
  hosted::confine_self(root);
  hosted::self.status = static_cast<const mlink::status_page*>(
      map_shared(mlink::status_fd, mlink::status_pages * mlink::page_size, PROT_READ));
  hosted::self.mailbox = static_cast<mlink::mailbox*>(map_shared(
      mlink::mailbox_fd, mlink::mailbox_pages * mlink::page_size, PROT_READ | PROT_WRITE));
  if (const char* size = getenv(mlink::framebuffer_variable)) {
    hosted::self.framebuffer =
        map_shared(mlink::framebuffer_fd, strtoull(size, nullptr, 10), PROT_READ | PROT_WRITE);
  }
  for (int fd : {mlink::socket_fd, mlink::status_fd, mlink::mailbox_fd, mlink::framebuffer_fd}) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  if (hosted::self.pid == 0 || hosted::self.status == nullptr || hosted::self.mailbox == nullptr ||
      hosted::self.status->magic != mlink::status_magic) {
    fprintf(stderr, "%s: the machine's descriptors are missing or wrong\n", program);
    return false;
  }
  unsetenv(mlink::pid_variable);
  unsetenv(mlink::root_variable);
  unsetenv(mlink::framebuffer_variable);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!connect_to_machine(argc > 0 ? argv[0] : "program")) return 2;
  hosted::on_main_thread = true;
  raise_descriptor_limit();
  hosted::begin_keys();
  // Before the program can send anything: a sharing with this process needs the range.
  hosted::reserve_share_range();
  hosted::start_service();

  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  // The program may cut its text into words in place, so it gets a copy of its own.
  char* copy = static_cast<char*>(libstd::malloc(text.size() + 1));
  if (copy == nullptr) return 2;
  memcpy(copy, text.c_str(), text.size() + 1);
  _entry(text.size(), copy);
  std_syscall_empty();
}
