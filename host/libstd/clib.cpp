// The small C library's files, opened inside the system root only: the kernel resolves every
// component, symbolic links and ".." included, as if the root were "/".
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <new>

#include "hosted.h"
#include "platform/libstd.h"

namespace {

// std_file is what the caller sees; the read position stays behind it.
struct __attribute__((packed)) open_file {
  std_file visible;
  uint64_t position;
};
static_assert(offsetof(open_file, visible) == 0);

int open_in_root(const char* path) {
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(syscall(SYS_openat2, hosted::self.root, path, &how, sizeof how));
}

}  // namespace

std_file* libstd::fopen(const char* path, uint64_t) {
  if (path == nullptr || path[0] != '/' || hosted::self.root < 0) return nullptr;
  const int fd = open_in_root(path);
  if (fd < 0) return nullptr;
  struct stat about {};
  // Only plain files: a directory has no bytes to read and a pipe could keep fread waiting.
  if (fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)) {
    close(fd);
    return nullptr;
  }
  auto* file = new (std::nothrow)
      open_file{{static_cast<uint64_t>(fd), static_cast<uint64_t>(about.st_size)}, 0};
  if (file == nullptr) close(fd);
  return file ? &file->visible : nullptr;
}

uint64_t libstd::fread(std_file* file, void* destination, uint64_t bytes) {
  if (file == nullptr || destination == nullptr) return 0;
  auto* open = reinterpret_cast<open_file*>(file);
  auto* into = static_cast<uint8_t*>(destination);
  uint64_t done = 0;
  while (done < bytes) {
    const ssize_t got = pread(static_cast<int>(open->visible.handle), into + done, bytes - done,
                              static_cast<off_t>(open->position));
    if (got <= 0) break;
    done += static_cast<uint64_t>(got);
    open->position += static_cast<uint64_t>(got);
  }
  return done;
}

void libstd::fclose(std_file* file) {
  if (file == nullptr) return;
  auto* open = reinterpret_cast<open_file*>(file);
  close(static_cast<int>(open->visible.handle));
  delete open;
}
