// The library's own part of a program's confinement, at its start: the machine confined the
// program before it ran (host/sandbox), and what the exec reset or the loader still needed is
// settled here, before the program's _entry.
#include <sys/prctl.h>

#include "host/sandbox/landlock.h"
#include "hosted.h"

void hosted::confine_self(const char* root) {
  // Every exec makes a process dumpable again: this is what keeps another process of the same
  // user from its memory and descriptors (/proc/<pid>/mem, fd/*, map_files/*) and from ptrace.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // The libraries are loaded: from now on only the system root may be read.
  std::vector<sandbox::path_grant> paths = {{root, sandbox::grant::read}};
  for (sandbox::path_grant& extra : sandbox::runtime_paths()) paths.push_back(std::move(extra));
  sandbox::landlock_confine(paths);
}
