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
  std::string output = ".";  // where screenshots go
  bool headless = false;
  int64_t time_limit_ms = 0;  // 0: none
  // The window.
  int scale = 1;             // host pixels per screen pixel at first
  bool show_damage = false;  // outline each presented frame's changes
  std::string record;        // where the user's input is written as a script; empty: nowhere
};

// Parses argv; on a bad option returns nullopt with a message that names it. `help` is set for
// --help.
std::optional<options> parse_options(int argc, char** argv, std::string& error, bool& help);

extern const char usage[];

}  // namespace machine
