/*
 * Builds a Landlock ruleset fitted to the running kernel's version and applies it to the calling
 * thread. Rights that the ruleset handles are denied unless a rule grants them, so writing,
 * creating and removing are refused simply by never being granted. landlock_confine opens each
 * path, ties a rule to what it opened, and restricts the thread once all rules are in. The path
 * lists above it supply grants for callers to pass in.
 */
#include "landlock.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sandbox {

namespace {

// The rights and fields of the later Landlock versions, which the installed kernel headers may not
// name yet; their values are the kernel's interface and never change.
constexpr uint64_t fs_truncate = uint64_t{1} << 14;   // version 3
constexpr uint64_t fs_ioctl_dev = uint64_t{1} << 15;  // version 5
constexpr uint64_t net_bind_tcp = uint64_t{1} << 0;   // version 4
constexpr uint64_t net_connect_tcp = uint64_t{1} << 1;
constexpr uint64_t scope_abstract_unix_socket = uint64_t{1} << 0;  // version 6
constexpr uint64_t scope_signal = uint64_t{1} << 1;

// The kernel's own layout, which grew at the end; the size passed along says how many fields
// count: 8 bytes before version 4, 16 before version 6, then 24.
struct ruleset_attributes {
  uint64_t handled_access_fs;
  uint64_t handled_access_net;  // version 4
  uint64_t scoped;              // version 6
};

constexpr uint64_t read_rights = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
// The rights that make sense on a file rather than a directory.
constexpr uint64_t file_rights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE |
                                 LANDLOCK_ACCESS_FS_READ_FILE | fs_truncate | fs_ioctl_dev;

// The first line sets every bit up to MAKE_SYM, the rights of version 1. A kernel rejects a
// ruleset naming rights it does not know, hence the steps: version 1 gives 0x1fff, version 3 gives
// 0x7fff.
uint64_t fs_rights(int version) {
  uint64_t rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
  if (version >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;
  if (version >= 3) rights |= fs_truncate;
  if (version >= 5) rights |= fs_ioctl_dev;
  return rights;
}

// Owns one descriptor and closes it on every return path. Copying is forbidden because two owners
// would close the same number twice.
class descriptor {
 public:
  explicit descriptor(int fd) : fd_(fd) {}
  ~descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  descriptor(const descriptor&) = delete;
  descriptor& operator=(const descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::vector<path_grant> loader_paths() {
  std::vector<path_grant> paths = {{"/etc/ld.so.cache", grant::read},
                                   {"/lib", grant::read},
                                   {"/lib64", grant::read},
                                   {"/usr/lib", grant::read},
                                   {"/usr/lib64", grant::read}};
#if defined(FRONTEND_SANITIZED)
  paths.push_back({"/proc", grant::read});
#endif
  return paths;
}

std::vector<path_grant> runtime_paths() {
#if defined(FRONTEND_SANITIZED)
  std::vector<path_grant> paths = loader_paths();
  // Replaces the /proc entry, so loader_paths must keep that one last. The link resolves to the
  // process that opens it.
  paths.back() = {"/proc/self", grant::read};
  return paths;
#else
  return {};
#endif
}

int landlock_version() {
  const long version =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  // Any failure, whether the call is missing or Landlock is disabled, reads as version 0.
  return version < 0 ? 0 : static_cast<int>(version);
}

int landlock_confine(const std::vector<path_grant>& grants) {
  const int version = landlock_version();
  if (version == 0) return ENOSYS;
  ruleset_attributes attributes{fs_rights(version), 0, 0};
  size_t size = sizeof attributes.handled_access_fs;
  if (version >= 4) {
    // No port rule is ever added, so handling these two rights refuses every TCP bind and connect.
    attributes.handled_access_net = net_bind_tcp | net_connect_tcp;
    size += sizeof attributes.handled_access_net;
  }
  if (version >= 6) {
    attributes.scoped = scope_abstract_unix_socket | scope_signal;
    size += sizeof attributes.scoped;
  }
  const descriptor ruleset(
      static_cast<int>(syscall(SYS_landlock_create_ruleset, &attributes, size, 0)));
  // The return value is copied before the destructors run, so their close cannot change the errno
  // reported.
  if (ruleset.get() < 0) return errno;
  for (const path_grant& granted : grants) {
    const descriptor path(open(granted.path.c_str(), O_PATH | O_CLOEXEC));
    if (path.get() < 0) {
      if (errno == ENOENT) continue;
      return errno;
    }
    struct stat about {};
    uint64_t rights = read_rights;
    if (granted.what == grant::read_and_run) rights |= LANDLOCK_ACCESS_FS_EXECUTE;
    // The kernel refuses directory rights on a file: a read grant on /etc/ld.so.cache loses
    // READ_DIR here and keeps READ_FILE.
    if (fstat(path.get(), &about) == 0 && !S_ISDIR(about.st_mode)) rights &= file_rights;
    landlock_path_beneath_attr rule{rights & attributes.handled_access_fs, path.get()};
    if (syscall(SYS_landlock_add_rule, ruleset.get(), LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0) {
      return errno;
    }
  }
  // The restriction outlives the ruleset's descriptor, which closes on return.
  if (syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0) return errno;
  return 0;
}

}  // namespace sandbox
