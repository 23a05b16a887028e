// Starting a hosted program: forked, given its descriptors, confined (host/sandbox) and then run,
// so that it is confined from its first instruction on, whatever the program is.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "host/sandbox/landlock.h"

namespace machine {

struct spawn_request {
  std::string path;                      // the program file
  std::vector<std::string> arguments;    // from argv[0] on
  std::vector<std::string> environment;  // NAME=value entries
  // A descriptor of the machine's (10 or above) and the number the program finds it under.
  std::vector<std::pair<int, int>> descriptors;
  std::string root;  // the system root: the only place the program may read once it runs
};

// Starts the program with an empty signal mask and no descriptor of the machine's but those
// named. Returns its Linux pid, or -1 with the errno value of what failed in `error`.
pid_t spawn_confined(const spawn_request& request, int& error);

// What the program may read and run: the system root, the program and its ELF interpreter, and
// what the loader reads.
std::vector<sandbox::path_grant> confinement_paths(const spawn_request& request);

}  // namespace machine
