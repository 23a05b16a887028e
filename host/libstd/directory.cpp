// Folder listings inside the system root. The folder and every entry are opened through the root
// the way fopen opens a file, so a symbolic link is followed as if the root were "/": a link that
// leads outside it shows as an entry that is no file and no folder, and nothing outside is read.
#include "clients/lib/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "hosted.h"

namespace {

// The head of a record getdents64 fills (glibc declares no type for it); the name follows it,
// terminated, and the record's length covers both.
struct linux_dirent64 {
  uint64_t inode;
  int64_t offset;
  unsigned short length;
  unsigned char type;
};
constexpr size_t dirent_name_offset = 19;

int open_in_root(const char* path, uint64_t flags) {
  open_how how{};
  // openat2 refuses any flag that does not go with O_PATH, O_NOCTTY among them.
  how.flags = flags | O_CLOEXEC;
  how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(syscall(SYS_openat2, hosted::self.root, path, &how, sizeof how));
}

void describe(std_directory_entry& entry, const char* folder, size_t folder_length,
              const char* name, size_t name_length) {
  entry.size = 0;
  entry.kind = STD_ENTRY_OTHER;
  char path[PATH_MAX];
  const bool slash = folder_length > 0 && folder[folder_length - 1] == '/';
  const size_t length = folder_length + (slash ? 0 : 1) + name_length;
  if (length >= sizeof path) return;
  memcpy(path, folder, folder_length);
  if (!slash) path[folder_length] = '/';
  memcpy(path + length - name_length, name, name_length);
  path[length] = '\0';
  // O_PATH opens without reading, so neither a pipe nor a device can make this wait.
  const int fd = open_in_root(path, O_PATH);
  if (fd < 0) return;
  struct stat about {};
  if (fstat(fd, &about) == 0) {
    if (S_ISREG(about.st_mode)) {
      entry.kind = STD_ENTRY_FILE;
      entry.size = static_cast<uint64_t>(about.st_size);
    } else if (S_ISDIR(about.st_mode)) {
      entry.kind = STD_ENTRY_FOLDER;
    }
  }
  close(fd);
}

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

uint64_t std_directory(const char* path, std_directory_entry* entries, uint64_t capacity) {
  if (path == nullptr || path[0] != '/' || hosted::self.root < 0) return std_directory_failed;
  if (entries == nullptr) capacity = 0;
  const int folder = open_in_root(path, O_RDONLY | O_DIRECTORY | O_NOCTTY);
  if (folder < 0) return std_directory_failed;
  const size_t path_length = strlen(path);
  uint64_t count = 0;
  alignas(linux_dirent64) char buffer[8192];
  for (;;) {
    const long got = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
    if (got < 0) {
      close(folder);
      return std_directory_failed;
    }
    if (got == 0) break;
    for (long at = 0; at < got;) {
      const auto* record = reinterpret_cast<const linux_dirent64*>(buffer + at);
      at += record->length;
      const char* name = buffer + at - record->length + dirent_name_offset;
      const size_t name_length = strlen(name);
      if (is_dot_or_dot_dot(name) || name_length > std_entry_name_capacity) continue;
      if (count < capacity) {
        std_directory_entry& entry = entries[count];
        describe(entry, path, path_length, name, name_length);
        entry.name_length = static_cast<uint8_t>(name_length);
        memcpy(entry.name, name, name_length);
      }
      ++count;
    }
  }
  close(folder);
  return count;
}
