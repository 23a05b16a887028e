// Scripted sessions: input and checks, one command a line, for headless, repeatable runs.
//
//   move X Y                         the pointer to (X, Y), each -32768 to 32767; the driver
//                                    keeps the pointer on the screen
//   press|release|click BUTTON       left, right or middle
//   key|keydown|keyup NAME           strike, hold or let go of a key (names in keys.h)
//   wheel N                          turn the wheel N steps (negative: away from the user)
//   wait N frames|ms                 let the window manager run N frames, or wait N ms
//   screenshot FILE.png              the screen as it is now (relative to the output folder),
//                                    once the window manager's frame in progress is copied
//   snapshot NAME                    keep the screen in memory under NAME, the same way
//   expect pixel X Y 0xRRGGBB        the pixel (on the screen) has this colour
//   expect same NAME X Y W H         the rectangle (on the screen, not empty) is as it was in
//                                    snapshot NAME
//   expect changed NAME X Y W H      some pixel of the rectangle differs from snapshot NAME
//   expect running PROGRAM           a process runs PROGRAM
//   expect gone PROGRAM              no process runs PROGRAM
//   expect message PROGRAM TYPE [B1 B2 ...]
//                                    a message of that type, with bytes 1, 2, ... as given, was
//                                    routed to PROGRAM since the last message matched
//   expect nomessage PROGRAM TYPE    no message of that type was routed to PROGRAM since the
//                                    last input line (checked at once, without waiting)
//   exec COMMAND LINE                start a program as std_exec would
//   kill PROGRAM                     kill the newest process running PROGRAM
//   quit                             end the session (also at the end of the script)
//
// Every expect waits until it holds, up to 5000 ms or "within N ms" at its end. Blank lines and
// lines starting with # are skipped.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "set1_keyboard.h"

namespace machine {

enum class verb {
  move,
  press,
  release,
  key,
  keydown,
  keyup,
  wheel,
  wait_frames,
  wait_ms,
  screenshot,
  snapshot,
  expect_pixel,
  expect_same,
  expect_changed,
  expect_running,
  expect_gone,
  expect_message,
  expect_no_message,
  exec,
  kill,
  quit,
};

struct command {
  verb what;
  int line;
  std::vector<int64_t> numbers;  // coordinates, counts, colour, message type and bytes
  std::string text;              // file, snapshot, program or command line
  uint8_t button = 0;
  i8042::Set1Key key{};
  int64_t within_ms = 5000;
};

struct script {
  std::string name;
  std::vector<command> commands;
};

// The screen the script runs on: points and rectangles must lie on it.
struct screen_size {
  int64_t width;
  int64_t height;
};

// Reads the whole script first, so that a bad line stops the run before anything starts: every
// number is checked against its range here. On failure returns nullopt with "name:line: reason" in
// error.
std::optional<script> parse_script(const std::string& name, const std::string& text,
                                   screen_size screen, std::string& error);

}  // namespace machine
