// --record: what the user does in the window, written as a script that --script replays. Every
// line is preceded by the time since the line before it ("wait N ms"), so a replay keeps the
// session's pace as well as its order. Pointer motion is kept at most once a frame of the host
// display; a screenshot taken with the shortcut becomes a screenshot line of the same file name.
//
// A program that a hosted program started (the menu starts "sarn") is started again in a replay by
// the same input, so it becomes a check that it runs, not a second start; a program the machine
// started on its own (a script's exec line) becomes an exec line.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

namespace machine {

class recorder {
 public:
  using clock = std::chrono::steady_clock;
  // Motion closer together than this is kept as its last position only.
  static constexpr std::chrono::milliseconds motion_interval{16};

  // Writes the script's heading; waits count from `start`, the machine's start.
  recorder(std::ostream& out, clock::time_point start, int width, int height);

  void move(int x, int y, clock::time_point now);
  void button(const char* name, bool down, clock::time_point now);
  void wheel(int steps, clock::time_point now);
  void key(const std::string& name, bool down, clock::time_point now);
  void screenshot(const std::string& file, clock::time_point now);
  void started(const std::string& command, bool by_a_program, clock::time_point now);
  // Writes motion that has waited its interval.
  void tick(clock::time_point now);
  // Writes what is pending and ends the script.
  void finish(clock::time_point now);

 private:
  struct motion {
    int x, y;
    clock::time_point at;
  };
  void flush_motion();
  void line(const std::string& text, clock::time_point at);

  std::ostream& out_;
  clock::time_point last_;
  std::optional<motion> pending_;
  bool finished_ = false;
};

}  // namespace machine
