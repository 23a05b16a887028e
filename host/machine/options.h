// The machine's command line.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>

namespace machine {

struct options {
  uint16_t width = 1024;
  uint16_t height = 768;
  std::string root;          // the system root
  std::string programs;      // where std_exec finds programs: the root's bin folder
  std::string first = "wm";  // the first program, the framebuffer's owner
  std::string script;        // a session to run; empty: none
  std::string output = ".";  // where screenshots go; exists once the options are parsed
  bool headless = false;
  int64_t time_limit_ms = 0;  // 0: none
  // The window.
  int scale = 1;             // host pixels per screen pixel at first
  bool show_damage = false;  // outline each presented frame's changes
  std::string record;        // where the user's input is written as a script; empty: nowhere
};

// How the machine ends; --help lists them.
enum exit_code : int {
  exit_ok = 0,
  exit_check_failed = 1,  // a script's line failed, or the first program was killed by a signal
  exit_bad_start = 2,     // the command line, the script, the system root or the first program
  exit_time_limit = 3,
  exit_no_display = 4,  // the display named in the environment cannot be opened
};

// The longest --time-limit, a week: far below what the clock's arithmetic can hold.
inline constexpr int64_t longest_time_limit_ms = 7 * 24 * 3600 * 1000LL;

// What the command line asks for besides a run.
enum class request { run, help, version };

// Parses argv. On a bad option returns nullopt with a message that names it; `asked` says whether
// --help or --version came instead of a run. Options that take a value take it as the next word or
// after "=" (--size=800x600). The output folder is made here, or refused.
std::optional<options> parse_options(int argc, char** argv, std::string& error, request& asked);

extern const char usage[];
extern const char version[];

}  // namespace machine
