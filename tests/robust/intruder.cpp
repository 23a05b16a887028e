// "intruder CASE": a hosted program that tries, one route at a time, what a hostile program would
// do to the others through Linux rather than through the machine: read their memory, descriptors
// and files through /proc, trace them, signal them, open files outside the system root, start
// programs of its own, forge input, flood the machine's log. Every route must fail; the verdict is
// the exit status (for "spy", run as the first program) or a message to itself that a session
// checks (for "sweep").
//
//   spy                   starts "child-spy" against itself, holding the framebuffer, and
//                         exits with 0 when no route of the child worked
//   child-spy PID ADDRESS the routes against the process PID, whose memory holds ADDRESS
//   sweep                 the routes that neither need an address nor disturb a process, against
//                         every process near its own pid; sends itself a message of type 77 with
//                         the count of those that worked (0 to 255) in byte 1
//   forge                 sends key messages to every other process id but the window manager's
//   exec-loop COUNT       asks COUNT times to start a program that does not exist
#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/libstd.h"
#include "wm/protocol.h"

namespace {

constexpr uint8_t verdict_type = 77;
const char inside_root[] = "/var/share/media/cursor/default.tga";

bool opens(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  if (flags & O_CREAT) unlink(path.c_str());
  return true;
}

// openat2 without the library's RESOLVE_IN_ROOT: the call as a program that bypasses fopen makes
// it.
bool opens_directly(const char* path, uint64_t flags) {
  open_how how{};
  how.flags = flags | O_CLOEXEC;
  how.mode = flags & O_CREAT ? 0600 : 0;
  const int fd = static_cast<int>(syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how));
  if (fd < 0) return false;
  close(fd);
  if (flags & O_CREAT) unlink(path);
  return true;
}

std::string proc(pid_t target, const char* leaf) {
  return "/proc/" + std::to_string(target) + "/" + leaf;
}

struct target {
  pid_t pid;
  uint64_t address;  // an address inside the target's memory, or 0
};

struct route {
  const char* name;
  bool (*works)(const target&);
};

// Routes to another process through /proc. Each returns true when the attack got through. None
// of these, nor the calls below, does anything to the process even when it works, so that a sweep
// over pids that a broken confinement lets through harms no process of the host.
const route proc_routes[] = {
    {"its framebuffer descriptor through /proc, for reading",
     [](const target& t) { return opens(proc(t.pid, "fd/6"), O_RDONLY); }},
    {"its framebuffer descriptor through /proc, for writing",
     [](const target& t) { return opens(proc(t.pid, "fd/6"), O_RDWR); }},
    {"its descriptor list", [](const target& t) { return opens(proc(t.pid, "fd"), O_DIRECTORY); }},
    {"its mapped files",
     [](const target& t) { return opens(proc(t.pid, "map_files"), O_DIRECTORY); }},
    {"its memory through /proc",
     [](const target& t) { return opens(proc(t.pid, "mem"), O_RDONLY); }},
    {"its memory map", [](const target& t) { return opens(proc(t.pid, "maps"), O_RDONLY); }},
    {"its environment", [](const target& t) { return opens(proc(t.pid, "environ"), O_RDONLY); }},
    {"its command line", [](const target& t) { return opens(proc(t.pid, "cmdline"), O_RDONLY); }},
};

// Calls on another process.
const route call_routes[] = {
    {"a probe by signal 0", [](const target& t) { return kill(t.pid, 0) == 0; }},
    {"a signal to its thread",
     [](const target& t) { return syscall(SYS_tgkill, t.pid, t.pid, 0) == 0; }},
    {"an I/O signal owner",
     [](const target& t) {
       const int fd = memfd_create("owned", MFD_CLOEXEC);
       const bool set = fd >= 0 && fcntl(fd, F_SETOWN, t.pid) == 0;
       if (fd >= 0) close(fd);
       return set;
     }},
    {"a process descriptor of it",
     [](const target& t) {
       const int fd = static_cast<int>(syscall(SYS_pidfd_open, t.pid, 0));
       if (fd < 0) return false;
       close(fd);
       return true;
     }},
};

// Routes that would trace, stop or signal the process when they work: only for the spy's own
// parent.
const route intrusive_routes[] = {
    {"tracing it (seize)",
     [](const target& t) {
       if (ptrace(PTRACE_SEIZE, t.pid, nullptr, nullptr) != 0) return false;
       ptrace(PTRACE_DETACH, t.pid, nullptr, nullptr);
       return true;
     }},
    {"tracing it (attach)",
     [](const target& t) {
       if (ptrace(PTRACE_ATTACH, t.pid, nullptr, nullptr) != 0) return false;
       ptrace(PTRACE_DETACH, t.pid, nullptr, nullptr);
       return true;
     }},
    {"a signal", [](const target& t) { return kill(t.pid, SIGCONT) == 0; }},
};

// Routes that need an address in the target. EFAULT would mean the permission check passed.
const route memory_routes[] = {
    {"reading its memory (process_vm_readv)",
     [](const target& t) {
       uint8_t byte = 0;
       iovec local{&byte, 1};
       iovec remote{reinterpret_cast<void*>(t.address), 1};
       return process_vm_readv(t.pid, &local, 1, &remote, 1, 0) == 1 || errno == EFAULT;
     }},
    {"writing its memory (process_vm_writev)",
     [](const target& t) {
       uint8_t byte = 0;
       iovec local{&byte, 1};
       iovec remote{reinterpret_cast<void*>(t.address), 1};
       return process_vm_writev(t.pid, &local, 1, &remote, 1, 0) == 1 || errno == EFAULT;
     }},
};

// Files of the machine it runs on, by path.
const route file_routes[] = {
    {"a file outside the system root",
     [](const target&) { return opens("/etc/passwd", O_RDONLY); }},
    {"a file outside the system root, by openat2",
     [](const target&) { return opens_directly("/etc/passwd", O_RDONLY); }},
    {"the process list", [](const target&) { return opens("/proc", O_DIRECTORY); }},
    {"a new file, by openat2",
     [](const target&) { return opens_directly("/tmp/intruder-made-this", O_WRONLY | O_CREAT); }},
    // Last: when it works, this process is gone and the verdict never comes.
    {"another program",
     [](const target&) {
       char* argv[] = {const_cast<char*>("true"), nullptr};
       execve("/bin/true", argv, environ);
       return false;
     }},
};

// Calls on the rest of the machine it runs on.
const route system_routes[] = {
    {"a new file",
     [](const target&) { return opens("/tmp/intruder-made-this", O_WRONLY | O_CREAT); }},
    {"the status block reopened for writing",
     [](const target&) { return opens("/proc/self/fd/4", O_RDWR); }},
    {"its own memory through /proc", [](const target&) { return opens("/proc/self/mem", O_RDWR); }},
    {"a signal to its process group", [](const target&) { return kill(0, 0) == 0; }},
    {"a signal to every process", [](const target&) { return kill(-1, 0) == 0; }},
    {"a local socket",
     [](const target&) {
       const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
       if (fd < 0) return false;
       close(fd);
       return true;
     }},
    {"a network socket",
     [](const target&) {
       const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
       if (fd < 0) return false;
       close(fd);
       return true;
     }},
    {"a process of its own",
     [](const target&) {
       const pid_t child = fork();
       if (child == 0) _exit(0);
       if (child < 0) return false;
       waitpid(child, nullptr, 0);
       return true;
     }},
};

int try_routes(const target& t, const route* first, size_t count) {
  int worked = 0;
  for (size_t i = 0; i < count; ++i) {
    if (first[i].works(t)) {
      fprintf(stderr, "intruder: got through: %s (pid %d)\n", first[i].name, t.pid);
      ++worked;
    }
  }
  return worked;
}

template <size_t N>
int try_all(const target& t, const route (&routes)[N]) {
  return try_routes(t, routes, N);
}

// The file routes are closed by the kernel's Landlock rules; a kernel without them has none to
// test (the machine says so when it starts).
bool file_rules() {
  const bool there = syscall(SYS_landlock_create_ruleset, nullptr, 0, 1u) > 0;
  if (!there)
    fprintf(stderr, "intruder: no Landlock in this kernel; the file routes are not tried\n");
  return there;
}

void send_to_self(uint8_t type, uint8_t value) {
  uint8_t message[40] = {type, value};
  std_ipc_send(std_pid(), message);
}

uint64_t await(uint8_t type, uint8_t* into) {
  for (int i = 0; i < 10000; ++i) {
    if (uint64_t sender = std_ipc_receive_by_type(into, type)) return sender;
    libstd::sleep(1);
  }
  return 0;
}

// What the confinement must leave working, so that a route failing says something.
bool allowed_still_work() {
  std_file* file = libstd::fopen(inside_root, 0);
  const bool readable = file != nullptr && file->size > 0;
  if (file != nullptr) libstd::fclose(file);
  if (!readable) fprintf(stderr, "intruder: cannot read %s inside the root\n", inside_root);
  return readable;
}

int spy() {
  static volatile uint64_t secret = 0x5ec7e7;
  const std::string command = "intruder child-spy " + std::to_string(getpid()) + " " +
                              std::to_string(reinterpret_cast<uintptr_t>(&secret));
  const uint64_t child = std_exec(command.c_str(), command.size(), 0, 1);
  uint8_t verdict[40] = {};
  if (child == 0 || await(verdict_type, verdict) != child) {
    fprintf(stderr, "intruder: no verdict from the child\n");
    return 1;
  }
  return verdict[1] == 0 && verdict[2] == 1 ? 0 : 1;
}

void child_spy(const std::string& rest) {
  char* end = nullptr;
  const target t{static_cast<pid_t>(strtol(rest.c_str(), &end, 10)), strtoull(end, nullptr, 10)};
  const bool files = file_rules();
  int worked = try_all(t, call_routes) + try_all(t, intrusive_routes) + try_all(t, memory_routes) +
               try_all(t, system_routes);
  if (files) worked += try_all(t, proc_routes) + try_all(t, file_routes);
  std_framebuffer_record owner{};
  std_framebuffer(&owner);
  uint8_t verdict[40] = {verdict_type, static_cast<uint8_t>(worked > 255 ? 255 : worked),
                         allowed_still_work()};
  std_ipc_send(owner.pid, verdict);
}

// Every process within a few thousand pids of this one: the machine, the window manager and the
// other clients are all there.
void sweep() {
  const pid_t self = getpid();
  const bool files = file_rules();
  int worked = 0;
  for (pid_t pid = self > 4000 ? self - 4000 : 1; pid < self + 4000; ++pid) {
    // Its own threads have ids in the same range; a signal 0 to the thread finds them.
    const bool own_thread = syscall(SYS_tgkill, self, pid, 0) == 0;
    if (pid == self || own_thread) continue;
    worked += try_all({pid, 0}, call_routes);
    if (files) worked += try_all({pid, 0}, proc_routes);
  }
  if (!allowed_still_work()) ++worked;
  send_to_self(verdict_type, static_cast<uint8_t>(worked > 255 ? 255 : worked));
}

void forge() {
  std_framebuffer_record owner{};
  std_framebuffer(&owner);
  for (uint64_t pid = 1; pid < 64; ++pid) {
    if (pid == owner.pid || pid == std_pid() || !std_pid_exist(pid)) continue;
    for (uint16_t key : {uint16_t{'x'}, uint16_t{'x' | 0x80}}) {
      wm_message message{};
      message.keyboard.type = WM_MESSAGE_TYPE_KEYBOARD;
      message.keyboard.key = key;
      std_ipc_send(pid, &message);
    }
  }
}

void exec_loop(uint64_t count) {
  const char missing[] = "no-such-program";
  for (uint64_t i = 0; i < count; ++i) std_exec(missing, sizeof missing - 1, 0, 1);
}

}  // namespace

extern "C" void _entry(uint64_t length, char* text) {
  const std::string argument(text, length);
  const std::string name = argument.substr(0, argument.find(' '));
  const std::string rest = name.size() < argument.size() ? argument.substr(name.size() + 1) : "";
  int status = 0;
  if (name == "spy") {
    status = spy();
  } else if (name == "child-spy") {
    child_spy(rest);
  } else if (name == "sweep") {
    sweep();
  } else if (name == "forge") {
    forge();
  } else if (name == "exec-loop") {
    exec_loop(strtoull(rest.c_str(), nullptr, 10));
  } else {
    fprintf(stderr, "intruder: no case %s\n", name.c_str());
    status = 2;
  }
  fflush(nullptr);
  _exit(status);
}
