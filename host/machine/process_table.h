// The machine's processes: its own process ids, each process's socket, mailbox and Linux pidfd,
// and the page blocks it owns.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/link/mailbox.h"
#include "status_board.h"

namespace machine {

struct block_key {
  uint64_t device;
  uint64_t inode;
  auto operator<=>(const block_key&) const = default;
};

struct process {
  uint64_t pid;
  pid_t host_pid;
  int pidfd;
  int socket;  // the machine's end; the process is known by it alone
  mlink::mailbox* mailbox;
  std::string program;
  uint64_t order;                        // start order, for finding the newest process of a program
  std::map<block_key, uint64_t> blocks;  // owned blocks and their page counts
  std::string command;                   // the words it was started with, single blanks
  uint64_t parent = 0;                   // the process that started it; 0: the machine
};

// How a process ended.
struct process_end {
  bool present = true;      // false: there was no such process
  bool by_machine = false;  // it was still running, and the machine ended it
  int status = 0;           // its exit status, when it exited
  int signal = 0;           // the signal that ended it, when one did
};
// "status 3", "killed by SIGSEGV", "ended by the machine".
std::string describe(const process_end& end);

// What a started process may inherit besides its socket and mailbox.
struct spawn_extras {
  int framebuffer_fd = -1;
  uint64_t framebuffer_bytes = 0;
  uint64_t parent = 0;  // not inherited: who asked, for the record of the session
};

class process_table {
 public:
  // At most this many processes at a time: a program that starts programs in a loop stops here.
  static constexpr size_t capacity = 128;

  process_table(status_board& status, std::string root, std::string program_folder)
      : status_(status), root_(std::move(root)), program_folder_(std::move(program_folder)) {}
  ~process_table();

  // Splits the command line at blanks (no shell is involved: every byte is literal), finds the
  // program in the program folder and starts it. The program's name is a plain file name. Returns
  // the new process, or nullptr with the reason in `error`.
  process* start(const std::string& command, const spawn_extras& extras, std::string& error);
  // Ends the process (if it still runs), reaps it and forgets it, and says how it had ended.
  process_end finish(uint64_t pid);

  process* find(uint64_t pid);
  // The newest process running the program, or nullptr.
  process* newest(const std::string& program);
  std::vector<uint64_t> pids() const;
  status_board& status() { return status_; }

  // Called once a process has started, and before a process is forgotten, with the process still in
  // the table.
  std::function<void(process&)> on_start;
  std::function<void(process&)> on_finish;

 private:
  uint64_t next_pid();

  status_board& status_;
  std::string root_;
  std::string program_folder_;
  std::map<uint64_t, std::unique_ptr<process>> processes_;
  uint64_t last_pid_ = 0;
  uint64_t started_ = 0;
};

// Splits at blanks (spaces and tabs); runs of blanks count as one.
std::vector<std::string> split_command(const std::string& command);

}  // namespace machine
