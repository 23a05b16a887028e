// The processes of a hosted machine as the host sees them: their CPU time so far, and the child of
// the machine that runs a given program.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace bench_process {

// Fields of /proc/PID/stat after the command name: state, ppid, ..., utime (14), stime (15).
inline bool read_stat(pid_t pid, pid_t& parent, std::string& name, double& seconds) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return false;
  const size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int index = 3; rest >> field; ++index) {
    if (index == 4) parent = static_cast<pid_t>(std::stol(field));
    if (index == 14) user = std::stoull(field);
    if (index == 15) {
      system = std::stoull(field);
      break;
    }
  }
  seconds = static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return true;
}

inline double cpu_seconds(pid_t pid) {
  pid_t parent = 0;
  std::string name;
  double seconds = 0;
  return read_stat(pid, parent, name, seconds) ? seconds : 0;
}

inline pid_t child_named(pid_t machine, const std::string& wanted) {
  DIR* processes = opendir("/proc");
  pid_t found = 0;
  while (dirent* entry = processes ? readdir(processes) : nullptr) {
    const pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
    pid_t parent = 0;
    std::string name;
    double seconds = 0;
    if (pid > 0 && read_stat(pid, parent, name, seconds) && parent == machine && name == wanted) {
      found = pid;
    }
  }
  if (processes) closedir(processes);
  return found;
}

}  // namespace bench_process
