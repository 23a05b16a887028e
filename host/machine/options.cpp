/*
 * Turns the command line into one options value, a request for the help or version text, or a
 * message that says what is wrong. The parser walks the words once, looks each one up in a table
 * of rules, and lets the matching rule set a flag or check and store a value. Checks that involve
 * more than one option come after the walk, so the order of the words does not matter to them. The
 * one lasting effect, making the screenshot folder, comes after every check that can refuse the
 * command line without touching the disk.
 */
#include "options.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace machine {

// MACHINE_SOURCE_VERSION is joined by the compiler to its neighbours, so the build must define it
// as a quoted string literal. The text ends its own line because main prints it with fputs, which
// adds none.
const char version[] =
    "machine, the hosted Merul system (v0.635), built from " MACHINE_SOURCE_VERSION "\n";

// clang-format off
const char usage[] =
    "usage: machine [options]\n"
    "\n"
    "The Linux stand-in for the Merul operating system's kernel: it owns the framebuffer, starts\n"
    "the window manager as its first program and serves every program it starts, with input from\n"
    "a window (SDL) or from a script, and the screen in the window or kept headless.\n"
    "\n"
    "Options (a value also as --option=VALUE):\n"
    "  --root DIR       the system root (programs in DIR/bin, files below DIR); default: the\n"
    "                   build's own sysroot\n"
    "  --size WxH       screen size, each 64 to 8192; default 1024x768\n"
    "  --first COMMAND  the first program, the framebuffer's owner (default: wm)\n"
    "  --script FILE    run a scripted session, then quit\n"
    "  --output DIR     where screenshots go, made at start if missing (default: .)\n"
    "  --headless       no window even when a display is there\n"
    "  --time-limit MS  end with status 3 after MS milliseconds, 1 to 604800000 (a week)\n"
    "  --scale N        open the window N times the screen's size (1 to 8, lowered to what\n"
    "                   the host display holds); a resized window shows the screen at the\n"
    "                   largest whole scale that fits, centred\n"
    "  --record FILE    write what the user does in the window as a script that --script\n"
    "                   replays (with --headless, to the same screenshots)\n"
    "  --show-damage    outline for a moment what changed on the screen in each frame\n"
    "  --version        say which build this is\n"
    "  --help           this text\n"
    "\n"
    "In the window: the host mouse moves the desktop's pointer. Right Ctrl is the Super key (the\n"
    "host desktop usually keeps its own). Drag a window by its header, or anywhere with Super\n"
    "held and the left button; Super and the right button resize it. Click the menu button at\n"
    "the left of the panel for the launcher. Pause writes a screenshot into the --output folder\n"
    "and prints its path; the desktop never receives that key. Close the window or press Ctrl-C\n"
    "to stop.\n"
    "\n"
    "Scripts: one command a line; blank lines and lines starting with # are skipped.\n"
    "  move X Y                    the pointer to (X, Y), each -32768 to 32767 (the driver\n"
    "                              keeps the pointer on the screen)\n"
    "  press|release|click BUTTON  left, right or middle\n"
    "  key|keydown|keyup NAME      a, 1, enter, space, shift, super, f1, kp7, semicolon, ...\n"
    "  wheel N                     -1000 to 1000 steps, not 0\n"
    "  wait N frames|ms            0 to 600000\n"
    "  screenshot FILE.png         the screen, into the output folder\n"
    "  snapshot NAME               the screen, kept in memory\n"
    "  expect pixel X Y 0xRRGGBB   a point of the screen has this colour\n"
    "  expect same|changed NAME X Y W H\n"
    "                              a rectangle on the screen, against snapshot NAME\n"
    "  expect running|gone PROGRAM whether a process runs PROGRAM\n"
    "  expect message PROGRAM TYPE [BYTE ...]\n"
    "  expect nomessage PROGRAM TYPE\n"
    "                              messages routed to PROGRAM (values 0 to 255)\n"
    "  exec COMMAND                start a program\n"
    "  kill PROGRAM                kill the newest process running PROGRAM\n"
    "  quit                        end the session\n"
    "An expect waits up to 5000 ms, or \"within N ms\" at its end. Input lines wait for two\n"
    "frames of the first program. A bad line stops the run before it starts, naming its line.\n"
    "\n"
    "Exit status: 0 the session held, the window was closed or the first program ended with 0;\n"
    "1 a script line failed or the first program was killed by a signal; 2 a bad command line,\n"
    "script, system root or first program; 3 the time limit ran out; 4 the display named in the\n"
    "environment cannot be opened; 130 or 143 stopped by SIGINT (Ctrl-C) or SIGTERM; otherwise\n"
    "the first program's own exit status.\n"
    "\n"
    "Environment: DISPLAY or WAYLAND_DISPLAY name the display for the window (without either the\n"
    "machine runs headless); SDL_VIDEODRIVER chooses SDL's video driver (\"dummy\": headless).\n";
// clang-format on

namespace {

// Both numbers must be there with a single x between them and nothing after: "800x600" passes,
// "800" and "800x600x2" do not. The outputs are written only once everything has passed, so a
// refused size leaves the defaults in place.
bool parse_size(const char* text, uint16_t& width, uint16_t& height) {
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old error would otherwise refuse a
  // good number. One reset serves both calls, as the first check returns on any error.
  errno = 0;
  const long w = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != 'x') return false;
  const char* second = end + 1;
  const long h = strtol(second, &end, 10);
  if (errno != 0 || end == second || *end != '\0') return false;
  // Screen coordinates are signed 16-bit values.
  if (w < 64 || h < 64 || w > 8192 || h > 8192) return false;
  // The range was checked while the values were still long; cast first, 65600 would wrap to 64 and
  // pass.
  width = static_cast<uint16_t>(w);
  height = static_cast<uint16_t>(h);
  return true;
}

bool parse_scale(const char* text, int& scale) {
  char* end = nullptr;
  errno = 0;
  const long value = strtol(text, &end, 10);
  // The test on *end refuses trailing text: "2.5" stops at the point and is turned down, not cut
  // to 2. An empty value fails because nothing was read.
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 8) return false;
  scale = static_cast<int>(value);
  return true;
}

bool parse_time_limit(const char* text, int64_t& milliseconds) {
  char* end = nullptr;
  errno = 0;
  const long long value = strtoll(text, &end, 10);
  // A number too large for long long comes back as an error in errno; the upper limit then refuses
  // the rest above 604800000.
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > longest_time_limit_ms) {
    return false;
  }
  milliseconds = value;
  return true;
}

// Makes the folder (and those above it) when it is missing; refuses one that cannot take files.
bool prepare_output(const std::string& folder, std::string& error) {
  std::error_code failure;
  // The result is not used, since false also means that the folder was already there. What counts
  // is the test below, whether a folder now stands at that path; the error code only serves the
  // message.
  std::filesystem::create_directories(folder, failure);
  if (!std::filesystem::is_directory(folder)) {
    error = "--output " + folder + ": cannot make the folder" +
            (failure ? " (" + failure.message() + ")" : std::string(" (a file is in the way)"));
    return false;
  }
  // Making a file in a folder takes both write and search permission, hence the two flags. Asking
  // now stops the run at its start instead of at the first screenshot.
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    error = "--output " + folder + ": cannot write there (" + strerror(errno) + ")";
    return false;
  }
  return true;
}

// An option of the command line: its name, and what it does with its value (none when `takes`
// is null).
struct option_rule {
  const char* name;
  // Gets the text of the value and returns false with the error filled in when it refuses it. The
  // text belongs to the parser and lasts only for the call, so a rule must copy what it keeps, as
  // the assignments to std::string do.
  std::function<bool(options&, const char*, std::string&)> takes;
  // Called only when `takes` is empty, so a rule without a value must fill this one in.
  std::function<void(options&)> sets;
};

// The parser knows an option, apart from help and version, only through its row here. Each rule
// overwrites its field, so of a repeated option the last one counts. The limits of --size and
// --scale stand in the parser, in the error message and in the usage text, and must be changed
// together.
const option_rule option_rules[] = {
    {"--headless", nullptr, [](options& o) { o.headless = true; }},
    {"--size",
     [](options& o, const char* text, std::string& error) {
       if (parse_size(text, o.width, o.height)) return true;
       error = std::string("--size wants WxH, each 64 to 8192: ") + text;
       return false;
     },
     nullptr},
    {"--root", [](options& o, const char* text, std::string&) { return o.root = text, true; },
     nullptr},
    {"--first", [](options& o, const char* text, std::string&) { return o.first = text, true; },
     nullptr},
    {"--script", [](options& o, const char* text, std::string&) { return o.script = text, true; },
     nullptr},
    {"--output", [](options& o, const char* text, std::string&) { return o.output = text, true; },
     nullptr},
    {"--time-limit",
     [](options& o, const char* text, std::string& error) {
       if (parse_time_limit(text, o.time_limit_ms)) return true;
       // The limit in this message follows the constant, but the usage text spells out 604800000
       // and has to be changed by hand.
       error = std::string("--time-limit wants milliseconds from 1 to ") +
               std::to_string(longest_time_limit_ms) + ": " + text;
       return false;
     },
     nullptr},
    {"--scale",
     [](options& o, const char* text, std::string& error) {
       if (parse_scale(text, o.scale)) return true;
       error = std::string("--scale wants a whole number from 1 to 8: ") + text;
       return false;
     },
     nullptr},
    {"--record", [](options& o, const char* text, std::string&) { return o.record = text, true; },
     nullptr},
    {"--show-damage", nullptr, [](options& o) { o.show_damage = true; }},
};

}  // namespace

std::optional<options> parse_options(int argc, char** argv, std::string& error, request& asked) {
  options parsed;
  parsed.root = MACHINE_DEFAULT_ROOT;
  // Set before anything can fail, so that on an error the caller finds a run asked for and goes on
  // to print the message.
  asked = request::run;
  bool output_chosen = false;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    std::optional<std::string> attached;
    if (const size_t equals = option.find('=');
        option.rfind("--", 0) == 0 && equals != option.npos) {
      // Splits at the first equals sign only: "--first=a=b" gives the option "--first" and the
      // value "a=b". Words that do not start with two dashes stay whole, and so appear whole in
      // the error for an unknown option.
      attached = option.substr(equals + 1);
      option.resize(equals);
    }
    if (option == "--help" || option == "-h" || option == "--version") {
      asked = option == "--version" ? request::version : request::help;
      // Ends the walk at once: later words are not read and no folder is made, while a bad option
      // further left has already returned its error. The caller must look at `asked` before it
      // uses the options.
      return parsed;
    }
    const option_rule* rule = nullptr;
    for (const option_rule& candidate : option_rules) {
      if (option == candidate.name) rule = &candidate;
    }
    if (rule == nullptr) {
      error = "unknown option: " + option;
      return std::nullopt;
    }
    if (!rule->takes) {
      // "--headless=1" is refused here rather than taken as a plain "--headless".
      if (attached) {
        error = option + " takes no value";
        return std::nullopt;
      }
      rule->sets(parsed);
      continue;
    }
    if (!attached && i + 1 >= argc) {
      error = option + " needs a value";
      return std::nullopt;
    }
    // Stepping i past the value keeps the loop from reading it as an option. The next word is
    // taken whatever it looks like, even if it starts with dashes. An attached value counts even
    // when empty, so "--script=" sets no script.
    const std::string value = attached ? *attached : argv[++i];
    if (!rule->takes(parsed, value.c_str(), error)) return std::nullopt;
    output_chosen = output_chosen || option == "--output";
  }
  // Covers only a window that was declined by option; a host without a display is found in
  // main.cpp, which refuses the record there.
  if (!parsed.record.empty() && parsed.headless) {
    error = "--record takes what is done in the window, and --headless has none";
    return std::nullopt;
  }
  // Reached with "--root=", whose empty value the rule accepts.
  if (parsed.root.empty()) {
    error = "--root is missing";
    return std::nullopt;
  }
  // Screenshots are written into the folder: it is made, or refused, before anything runs.
  if ((output_chosen || !parsed.script.empty()) && !prepare_output(parsed.output, error)) {
    // The default folder is tested only when a script will run; a folder named with --output is
    // tested in any case.
    return std::nullopt;
  }
  // The build may keep the programs of its own root elsewhere; any other root has them in bin.
  parsed.programs =
      parsed.root == MACHINE_DEFAULT_ROOT ? MACHINE_DEFAULT_PROGRAMS : parsed.root + "/bin";
  // The programs folder is not looked at here; run() checks that it exists before it starts
  // anything.
  return parsed;
}

}  // namespace machine
