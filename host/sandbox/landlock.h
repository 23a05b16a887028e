// File-system confinement through the kernel's Landlock rules: a process limits itself (and all it
// starts) to reading beneath a few directories, and to running a few files. Rules only ever narrow:
// each call adds a layer that every later one must also pass.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace sandbox {

// What a path grants beneath it (a directory) or to itself (a file).
enum class grant : uint8_t { read, read_and_run };

struct path_grant {
  std::string path;
  grant what;
};

// What every dynamically linked program reads before its main: the loader's cache and the shared
// library directories; in a sanitizer build also /proc, where the runtimes read their own maps.
std::vector<path_grant> loader_paths();
// What a program reads while it runs besides the system root: nothing, but in a sanitizer build
// the runtimes' reports read /proc/self and the libraries.
std::vector<path_grant> runtime_paths();

// The Landlock version the kernel offers; 0 when it has none.
int landlock_version();

// Confines the calling thread, and every thread and program it starts from now on: files may be
// opened only for reading and only beneath the granted paths, only the files granted read_and_run
// may be run, nothing may be written, made, renamed or removed anywhere, no TCP port may be used,
// and, where the kernel can scope them, no signal or abstract socket reaches a process outside.
// A path that does not exist is skipped. No new privileges must already be set. Returns 0 or an
// errno value; ENOSYS when the kernel has no Landlock.
int landlock_confine(const std::vector<path_grant>& grants);

}  // namespace sandbox
