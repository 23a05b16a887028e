/*
 * Starts programs as child processes and keeps a record of each under a pid of its own numbering,
 * apart from the Linux one. A start checks the command, makes a socket pair and a shared mailbox,
 * spawns, and enters the record only once all of that has worked. Finishing a pid is the one way
 * out of the table: it reaps the child and gives back the descriptors and the mapping. The status
 * board hears of a pid before its process runs, and again when the start fails or the process is
 * finished.
 */
#include "process_table.h"

#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fds.h"
#include "host/link/wire.h"
#include "shared_memory.h"
#include "spawn.h"

extern char** environ;

namespace machine {

namespace {

constexpr size_t mailbox_bytes = mlink::mailbox_pages * mlink::page_size;

// The name is appended to the program folder's path, so a slash or a dot name would lead out of
// that folder.
bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool machine_variable(const char* entry) {
  for (const char* name :
       {mlink::pid_variable, mlink::root_variable, mlink::framebuffer_variable}) {
    const size_t length = strlen(name);
    // The test for '=' makes the whole name match; a variable whose name only begins with one of
    // these is passed on.
    if (strncmp(entry, name, length) == 0 && entry[length] == '=') return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> split_command(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  for (char c : command) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no promised content, so it is emptied before the next word.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Finishing erases the entry, so each round takes the first one left; on_finish still runs for
// each of them.
process_table::~process_table() {
  while (!processes_.empty()) finish(processes_.begin()->first);
}

uint64_t process_table::next_pid() {
  for (uint64_t tries = 0; tries < mlink::pid_limit; ++tries) {
    // Counts on from the last pid given and wraps to 1, so 0 is left to mean none. Were the limit
    // 4, the pids would run 1, 2, 3, 1, passing over those in use.
    last_pid_ = last_pid_ + 1 >= mlink::pid_limit ? 1 : last_pid_ + 1;
    if (processes_.count(last_pid_) == 0) return last_pid_;
  }
  return 0;
}

process* process_table::start(const std::string& command, const spawn_extras& extras,
                              std::string& error) {
  const std::vector<std::string> words = split_command(command);
  if (words.empty()) {
    error = "empty command line";
    return nullptr;
  }
  // The C calls below stop at a zero byte, so text behind one would be lost without a word.
  if (memchr(command.data(), 0, command.size()) != nullptr || !plain_name(words[0])) {
    error = "not a program name: " + words[0];
    return nullptr;
  }
  const std::string path = program_folder_ + "/" + words[0];
  struct stat about {};
  if (stat(path.c_str(), &about) != 0 || !S_ISREG(about.st_mode) ||
      access(path.c_str(), X_OK) != 0) {
    error = "no program " + words[0] + " in " + program_folder_;
    return nullptr;
  }
  if (processes_.size() >= capacity) {
    error = "too many processes";
    return nullptr;
  }
  const uint64_t pid = next_pid();
  if (pid == 0) {
    error = "no process id left";
    return nullptr;
  }

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
    error = "no socket";
    return nullptr;
  }
  const int own_end = lift_fd(pair[0]);
  const int child_end = lift_fd(pair[1]);
  const int mailbox_fd = make_memfd("mailbox", mailbox_bytes);
  auto* box = mailbox_fd >= 0 ? static_cast<mlink::mailbox*>(map_memfd(mailbox_fd, mailbox_bytes))
                              : nullptr;
  if (box == nullptr) {
    close(own_end);
    close(child_end);
    if (mailbox_fd >= 0) close(mailbox_fd);
    error = "no memory for a mailbox";
    return nullptr;
  }

  spawn_request request;
  request.path = path;
  request.root = root_;
  request.descriptors = {{child_end, mlink::socket_fd},
                         {status_.read_only_fd(), mlink::status_fd},
                         {mailbox_fd, mlink::mailbox_fd}};
  if (extras.framebuffer_fd >= 0) {
    request.descriptors.push_back({extras.framebuffer_fd, mlink::framebuffer_fd});
  }
  // These variables are dropped from the inherited environment, so the process sees just the
  // values set below, and no framebuffer size when it gets no framebuffer.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!machine_variable(*entry)) request.environment.emplace_back(*entry);
  }
  request.environment.push_back(std::string(mlink::pid_variable) + "=" + std::to_string(pid));
  request.environment.push_back(std::string(mlink::root_variable) + "=" + root_);
  if (extras.framebuffer_fd >= 0) {
    request.environment.push_back(std::string(mlink::framebuffer_variable) + "=" +
                                  std::to_string(extras.framebuffer_bytes));
  }
  request.arguments = words;
  request.arguments[0] = path;

  // Alive before it runs: the new process may ask about itself before the spawn returns here.
  status_.set_alive(pid, true);
  int failure = 0;
  const pid_t host_pid = spawn_confined(request, failure);
  const int spawned = host_pid > 0 ? 0 : failure;
  // While this copy of the child's end stayed open, the machine's end would never see the process
  // hang up. The mailbox needs no descriptor here any more, since its mapping stays.
  close(child_end);
  close(mailbox_fd);
  const int pidfd =
      spawned == 0 ? lift_fd(static_cast<int>(syscall(SYS_pidfd_open, host_pid, 0))) : -1;
  if (spawned != 0 || pidfd < 0) {
    // Without a pidfd the child cannot be kept, so it is killed, and reaped so that no zombie
    // stays behind.
    if (spawned == 0) {
      kill(host_pid, SIGKILL);
      waitpid(host_pid, nullptr, 0);
    }
    status_.set_alive(pid, false);
    close(own_end);
    munmap(box, mailbox_bytes);
    error = "cannot start " + path + ": " + strerror(spawned != 0 ? spawned : errno);
    return nullptr;
  }

  auto entry = std::make_unique<process>(
      process{pid, host_pid, pidfd, own_end, box, words[0], ++started_, {}, {}, extras.parent});
  process* started = entry.get();
  for (const std::string& word : words) {
    started->command += (started->command.empty() ? "" : " ") + word;
  }
  // The record lives on the heap, so its address holds while the map changes, until the pid is
  // finished.
  processes_[pid] = std::move(entry);
  if (on_start) on_start(*started);
  return started;
}

std::string describe(const process_end& end) {
  if (!end.present) return "not there";
  // Asked before the signal, which is SIGKILL in this case and would read as a kill from
  // elsewhere.
  if (end.by_machine) return "ended by the machine";
  if (end.signal != 0) {
    const char* name = sigabbrev_np(end.signal);
    return "killed by " +
           (name ? "SIG" + std::string(name) : "signal " + std::to_string(end.signal));
  }
  return "status " + std::to_string(end.status);
}

process_end process_table::finish(uint64_t pid) {
  auto found = processes_.find(pid);
  if (found == processes_.end()) return {false};
  process& ending = *found->second;
  // Runs while the socket and mailbox are still usable. The callback must not finish this same
  // pid, as the record is used again below.
  if (on_finish) on_finish(ending);
  status_.set_alive(pid, false);
  process_end end;
  int status = 0;
  // Only a process still running is killed. One that is on its way out already (its socket closes
  // before it can be reaped) keeps the status or the signal it was ending with.
  pid_t reaped = waitpid(ending.host_pid, &status, WNOHANG);
  const bool killed = reaped == 0;
  if (killed) {
    syscall(SYS_pidfd_send_signal, ending.pidfd, SIGKILL, nullptr, 0);
    reaped = waitpid(ending.host_pid, &status, 0);
  }
  if (reaped == ending.host_pid && WIFEXITED(status)) end.status = WEXITSTATUS(status);
  if (reaped == ending.host_pid && WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
    // A process may die by itself between the look and the kill: a SIGSEGV in that gap is reported
    // as SIGSEGV, not as the machine's doing.
    end.by_machine = killed && end.signal == SIGKILL;
  }
  close(ending.pidfd);
  close(ending.socket);
  munmap(ending.mailbox, mailbox_bytes);
  processes_.erase(found);
  return end;
}

process* process_table::find(uint64_t pid) {
  auto found = processes_.find(pid);
  return found == processes_.end() ? nullptr : found->second.get();
}

process* process_table::newest(const std::string& program) {
  process* best = nullptr;
  for (auto& [pid, entry] : processes_) {
    // Pids wrap around, so the highest need not be the newest; the start counter decides.
    if (entry->program == program && (best == nullptr || entry->order > best->order)) {
      best = entry.get();
    }
  }
  return best;
}

// The list is a copy in ascending order, so a caller may finish processes while going through it.
std::vector<uint64_t> process_table::pids() const {
  std::vector<uint64_t> all;
  for (const auto& [pid, entry] : processes_) all.push_back(pid);
  return all;
}

}  // namespace machine
