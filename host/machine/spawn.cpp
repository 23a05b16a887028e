#include "spawn.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fds.h"
#include "host/sandbox/confine.h"

namespace machine {

namespace {

// The interpreter a dynamically linked program names (its PT_INTERP), or "" for none.
std::string interpreter_of(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string found;
  Elf64_Ehdr header{};
  if (pread(fd, &header, sizeof header, 0) == sizeof header &&
      header.e_phentsize == sizeof(Elf64_Phdr) && header.e_phnum < 256) {
    for (uint16_t i = 0; i < header.e_phnum && found.empty(); ++i) {
      Elf64_Phdr segment{};
      const off_t at = static_cast<off_t>(header.e_phoff + i * sizeof segment);
      if (pread(fd, &segment, sizeof segment, at) != sizeof segment) break;
      if (segment.p_type != PT_INTERP || segment.p_filesz == 0 || segment.p_filesz > 4096) continue;
      std::string name(segment.p_filesz, '\0');
      if (pread(fd, name.data(), name.size(), static_cast<off_t>(segment.p_offset)) ==
          static_cast<ssize_t>(name.size())) {
        found = name.c_str();
      }
    }
  }
  close(fd);
  return found;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> all;
  for (std::string& text : strings) all.push_back(text.data());
  all.push_back(nullptr);
  return all;
}

}  // namespace

std::vector<sandbox::path_grant> confinement_paths(const spawn_request& request) {
  std::vector<sandbox::path_grant> paths = {{request.root, sandbox::grant::read},
                                            {request.path, sandbox::grant::read_and_run}};
  if (const std::string interpreter = interpreter_of(request.path); !interpreter.empty()) {
    paths.push_back({interpreter, sandbox::grant::read_and_run});
  }
  for (sandbox::path_grant& loader : sandbox::loader_paths()) paths.push_back(std::move(loader));
  return paths;
}

pid_t spawn_confined(const spawn_request& request, int& error) {
  // Everything the child needs is made here: after the fork it only moves descriptors, confines
  // itself and runs the program.
  const std::vector<sandbox::path_grant> paths = confinement_paths(request);
  std::vector<std::string> arguments = request.arguments;
  std::vector<std::string> environment = request.environment;
  const std::vector<char*> argv = pointers(arguments);
  const std::vector<char*> envp = pointers(environment);
  int highest = 2;
  for (const auto& [from, to] : request.descriptors) highest = to > highest ? to : highest;

  // The child reports what failed before the program ran; the exec closes this pipe when it works.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = errno;
    return -1;
  }
  report[0] = lift_fd(report[0]);
  report[1] = lift_fd(report[1]);
  // Forked rather than spawned, to run the confinement in between; the C library's fork leaves
  // its allocator usable in the child, which building the system call filter needs.
  const pid_t child = fork();
  if (child == 0) {
    // A process group of its own, made while the machine's signals are still blocked: the
    // terminal's Ctrl-C reaches the machine alone, which then ends its programs itself.
    setpgid(0, 0);
    // The machine blocks the signals it takes through its signalfd; a program starts without that.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int failure = 0;
    for (const auto& [from, to] : request.descriptors) {
      if (failure == 0 && dup2(from, to) != to) failure = errno;
    }
    // Nothing else of the machine's reaches the program, whoever opened it without close-on-exec.
    if (failure == 0 && close_range(highest + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) failure = errno;
    if (failure == 0) failure = sandbox::confine_process(paths);
    if (failure == 0) {
      execve(request.path.c_str(), argv.data(), envp.data());
      failure = errno;
    }
    while (write(report[1], &failure, sizeof failure) < 0 && errno == EINTR) {
    }
    _exit(127);
  }
  close(report[1]);
  // Also from this side, so that the group is there whichever of the two runs first.
  if (child > 0) setpgid(child, child);
  if (child < 0) {
    error = errno;
    close(report[0]);
    return -1;
  }
  int failure = 0;
  ssize_t got;
  while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got > 0) {
    waitpid(child, nullptr, 0);
    error = failure;
    return -1;
  }
  return child;
}

}  // namespace machine
