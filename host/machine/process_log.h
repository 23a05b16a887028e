// What the machine writes to its log on behalf of a process: a refused start, a block not taken.
// A process can make such lines as fast as it can send packets, so each process has a budget: a
// burst of lines, then one more each second. The lines beyond it are counted, and the count is
// written when the process may write again, or when it ends.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <chrono>
#include <map>
#include <string>

namespace machine {

class process_log {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr uint64_t burst = 10;
  static constexpr std::chrono::seconds refill{1};  // one line more per this much time
  static constexpr size_t longest_text = 200;       // bytes of the process's own text kept

  explicit process_log(FILE* out = stderr) : out_(out) {}

  // Writes "machine: PROGRAM (pid N) TEXT", within the process's budget. Bytes that a terminal
  // would act on (controls, anything not plain ASCII) are written as '?'.
  void write(uint64_t pid, const std::string& program, clock::time_point now,
             const std::string& text);
  // Writes what the process had left out, and forgets it.
  void forget(uint64_t pid, const std::string& program);

 private:
  struct budget {
    uint64_t lines;
    clock::time_point refilled;
    uint64_t suppressed;
  };

  void report_suppressed(uint64_t pid, const std::string& program, budget& account);

  FILE* out_;
  std::map<uint64_t, budget> budgets_;
};

// The text with every byte outside printable ASCII as '?', cut to `longest` bytes ("..." marks a
// cut).
std::string printable(const std::string& text, size_t longest);

}  // namespace machine
