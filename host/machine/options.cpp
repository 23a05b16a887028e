#include "options.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace machine {

const char usage[] =
    "usage: machine [options]\n"
    "  --root DIR       the system root (programs in DIR/bin, files below DIR); default: the\n"
    "                   build's own sysroot\n"
    "  --size WxH       screen size, default 1024x768\n"
    "  --first COMMAND  the first program, the framebuffer's owner (default: wm)\n"
    "  --script FILE    run a scripted session, then quit\n"
    "  --output DIR     where the session's screenshots go (default: .)\n"
    "  --headless       no window even when a display is there\n"
    "  --time-limit MS  end with an error after MS milliseconds\n"
    "  --scale N        open the window N times the screen's size (1 to 8, lowered to what\n"
    "                   the host display holds); a resized window shows the screen at the\n"
    "                   largest whole scale that fits, centred\n"
    "  --record FILE    write what the user does in the window as a script that --script\n"
    "                   replays (with --headless, to the same screenshots)\n"
    "  --show-damage    outline for a moment what changed on the screen in each frame\n"
    "In the window, F12 (or Print Screen) writes a screenshot into the --output folder and\n"
    "prints its path; the desktop never receives these keys. Right Ctrl stands in for Super.\n";

namespace {

bool parse_size(const char* text, uint16_t& width, uint16_t& height) {
  char* end = nullptr;
  errno = 0;
  const long w = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != 'x') return false;
  const char* second = end + 1;
  const long h = strtol(second, &end, 10);
  if (errno != 0 || end == second || *end != '\0') return false;
  // Screen coordinates are signed 16-bit values.
  if (w < 64 || h < 64 || w > 8192 || h > 8192) return false;
  width = static_cast<uint16_t>(w);
  height = static_cast<uint16_t>(h);
  return true;
}

bool parse_scale(const char* text, int& scale) {
  char* end = nullptr;
  errno = 0;
  const long value = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 8) return false;
  scale = static_cast<int>(value);
  return true;
}

}  // namespace

std::optional<options> parse_options(int argc, char** argv, std::string& error, bool& help) {
  options parsed;
  parsed.root = MACHINE_DEFAULT_ROOT;
  help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    auto value = [&](const char*& out) {
      if (i + 1 >= argc) {
        error = option + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    const char* text = nullptr;
    if (option == "--help" || option == "-h") {
      help = true;
      return parsed;
    } else if (option == "--headless") {
      parsed.headless = true;
    } else if (option == "--size") {
      if (!value(text)) return std::nullopt;
      if (!parse_size(text, parsed.width, parsed.height)) {
        error = std::string("--size wants WxH, each 64 to 8192: ") + text;
        return std::nullopt;
      }
    } else if (option == "--root" || option == "--first" || option == "--script" ||
               option == "--output") {
      if (!value(text)) return std::nullopt;
      std::string& field = option == "--root"     ? parsed.root
                           : option == "--first"  ? parsed.first
                           : option == "--script" ? parsed.script
                                                  : parsed.output;
      field = text;
    } else if (option == "--time-limit") {
      if (!value(text)) return std::nullopt;
      char* end = nullptr;
      errno = 0;
      parsed.time_limit_ms = strtoll(text, &end, 10);
      if (errno != 0 || *end != '\0' || end == text || parsed.time_limit_ms <= 0) {
        error = std::string("--time-limit wants milliseconds: ") + text;
        return std::nullopt;
      }
    } else if (option == "--scale") {
      if (!value(text)) return std::nullopt;
      if (!parse_scale(text, parsed.scale)) {
        error = std::string("--scale wants a whole number from 1 to 8: ") + text;
        return std::nullopt;
      }
    } else if (option == "--record") {
      if (!value(text)) return std::nullopt;
      parsed.record = text;
    } else if (option == "--show-damage") {
      parsed.show_damage = true;
    } else {
      error = "unknown option: " + option;
      return std::nullopt;
    }
  }
  if (!parsed.record.empty() && parsed.headless) {
    error = "--record takes what is done in the window, and --headless has none";
    return std::nullopt;
  }
  if (parsed.root.empty()) {
    error = "--root is missing";
    return std::nullopt;
  }
  // The build may keep the programs of its own root elsewhere; any other root has them in bin.
  parsed.programs =
      parsed.root == MACHINE_DEFAULT_ROOT ? MACHINE_DEFAULT_PROGRAMS : parsed.root + "/bin";
  return parsed;
}

}  // namespace machine
