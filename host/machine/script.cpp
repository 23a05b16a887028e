/*
 * Parses a script's text into a list of commands and runs none of them. Each line is split at
 * white space and handed to a fresh parser, which picks the verb by the first word, checks the
 * arguments against their limits and the screen, and fills in the command. The first bad line ends
 * the whole parse with the script's name, the line number and the reason, so the caller gets a
 * complete script or none.
 */
#include "script.h"

#include <errno.h>
#include <stdlib.h>

#include <sstream>

#include "keys.h"
#include "ps2_mouse.h"

namespace machine {

namespace {

// Bounds waits in frames as well as in milliseconds, where it is ten minutes. The error texts
// below spell the number out and must change with it.
constexpr int64_t longest_wait = 600000;

constexpr int64_t farthest_move = 32768;  // pointer coordinates are signed 16-bit values

bool number(const std::string& word, int64_t& value) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 also takes hexadecimal and octal: "0x10" is 16 and "010" is 8.
  const long long parsed = strtoll(word.c_str(), &end, 0);
  // errno is set when the number does not fit, and was cleared above because success leaves it
  // alone. The end pointer stops at the first byte not used, so "12ms" is refused.
  if (errno != 0 || *end != '\0') return false;
  value = parsed;
  return true;
}

std::string range(int64_t low, int64_t high) {
  return std::to_string(low) + " to " + std::to_string(high);
}

bool button_named(const std::string& word, uint8_t& button) {
  if (word == "left")
    button = i8042::Ps2Mouse::button_left;
  else if (word == "right")
    button = i8042::Ps2Mouse::button_right;
  else if (word == "middle")
    button = i8042::Ps2Mouse::button_middle;
  else
    return false;
  return true;
}

// The state of one line. A check that fails returns false by way of fail(), which leaves the
// reason in `problem` for the caller to put the line number before.
struct line_parser {
  screen_size screen;
  std::vector<std::string> words;
  bool click = false;  // a press to be followed by its release
  std::string problem;

  bool fail(const std::string& why) {
    problem = why;
    return false;
  }

  // Takes a trailing "within N ms" off the words.
  bool take_within(command& out) {
    const size_t n = words.size();
    // Words 0 and 1 are "expect" and its kind, so the search starts behind them and both survive
    // the cut. In "expect gone sarn within 200 ms", "within" is word 3 of 6, and three words
    // remain.
    size_t at = 2;
    while (at < n && words[at] != "within") ++at;
    if (at < n) {
      int64_t value = 0;
      if (at + 3 != n || !number(words[n - 2], value) || words[n - 1] != "ms" || value < 0 ||
          value > longest_wait) {
        return fail("\"within\" ends the line as: within N ms (N up to 600000)");
      }
      out.within_ms = value;
      words.resize(n - 3);
    }
    return true;
  }

  bool numbers(command& out, size_t from, size_t count, const char* usage) {
    // The numbers must fill the rest of the line exactly, so a word too many fails just as one too
    // few does.
    if (words.size() != from + count) return fail(std::string("usage: ") + usage);
    for (size_t i = from; i < from + count; ++i) {
      int64_t value = 0;
      if (!number(words[i], value)) return fail("not a number: " + words[i]);
      out.numbers.push_back(value);
    }
    return true;
  }

  bool parse(command& out) {
    const std::string& head = words[0];
    if (head == "move") {
      out.what = verb::move;
      if (!numbers(out, 1, 2, "move X Y")) return false;
      for (int64_t value : out.numbers) {
        if (value < -farthest_move || value >= farthest_move) {
          return fail("move takes X and Y from " + range(-farthest_move, farthest_move - 1));
        }
      }
      return true;
    }
    if (head == "press" || head == "release" || head == "click") {
      // A click is parsed as a press with a flag; parse_script adds the release.
      out.what = head == "release" ? verb::release : verb::press;
      click = head == "click";
      if (words.size() != 2 || !button_named(words[1], out.button)) {
        return fail("usage: " + head + " left|right|middle");
      }
      return true;
    }
    if (head == "key" || head == "keydown" || head == "keyup") {
      out.what = head == "key" ? verb::key : head == "keydown" ? verb::keydown : verb::keyup;
      if (words.size() != 2) return fail("usage: " + head + " NAME");
      const auto key = key_by_name(words[1]);
      if (!key) return fail("no key named " + words[1]);
      out.key = *key;
      return true;
    }
    if (head == "wheel") {
      out.what = verb::wheel;
      if (!numbers(out, 1, 1, "wheel N")) return false;
      if (out.numbers[0] == 0 || out.numbers[0] < -1000 || out.numbers[0] > 1000) {
        return fail("the wheel turns -1000 to 1000 steps, not 0");
      }
      return true;
    }
    if (head == "wait") {
      // The count is tested first, so that word 2 exists when it is compared.
      if (words.size() != 3 || (words[2] != "frames" && words[2] != "ms")) {
        return fail("usage: wait N frames | wait N ms");
      }
      out.what = words[2] == "frames" ? verb::wait_frames : verb::wait_ms;
      int64_t value = 0;
      if (!number(words[1], value) || value < 0 || value > longest_wait) {
        return fail("wait wants a count from 0 to 600000");
      }
      out.numbers.push_back(value);
      return true;
    }
    if (head == "screenshot" || head == "snapshot" || head == "kill") {
      out.what = head == "screenshot" ? verb::screenshot
                 : head == "snapshot" ? verb::snapshot
                                      : verb::kill;
      if (words.size() != 2) return fail("usage: " + head + " NAME");
      out.text = words[1];
      return true;
    }
    if (head == "exec") {
      out.what = verb::exec;
      if (words.size() < 2) return fail("usage: exec PROGRAM [ARGUMENTS]");
      // The words are joined by single blanks, so the spacing of the line is not kept.
      for (size_t i = 1; i < words.size(); ++i) out.text += (i > 1 ? " " : "") + words[i];
      return true;
    }
    if (head == "quit") {
      out.what = verb::quit;
      return words.size() == 1 || fail("quit takes nothing");
    }
    if (head == "expect") return parse_expect(out);
    return fail("unknown command: " + head);
  }

  bool parse_expect(command& out) {
    if (words.size() < 2) {
      return fail("usage: expect pixel|same|changed|running|gone|message|nomessage ...");
    }
    // The time limit comes off before the kinds below count their words, so each of them takes one
    // without having to know of it.
    if (!take_within(out)) return false;
    const std::string& kind = words[1];
    if (kind == "pixel") {
      out.what = verb::expect_pixel;
      if (!numbers(out, 2, 3, "expect pixel X Y 0xRRGGBB")) return false;
      // Checked while parsing, so a script written for a larger screen fails here with its line
      // number and not halfway through a run.
      if (out.numbers[0] < 0 || out.numbers[0] >= screen.width || out.numbers[1] < 0 ||
          out.numbers[1] >= screen.height) {
        return fail("the pixel lies off the screen: X is " + range(0, screen.width - 1) + ", Y " +
                    range(0, screen.height - 1));
      }
      if (out.numbers[2] < 0 || out.numbers[2] > 0xFFFFFF) return fail("colour is 0xRRGGBB");
      return true;
    }
    if (kind == "same" || kind == "changed") {
      out.what = kind == "same" ? verb::expect_same : verb::expect_changed;
      const std::string usage = "usage: expect " + kind + " NAME X Y W H";
      if (words.size() != 7) return fail(usage);
      out.text = words[2];
      // With the name taken out, the four numbers stand together from word 2, where numbers() can
      // read them in one go.
      words.erase(words.begin() + 2);
      if (!numbers(out, 2, 4, usage.c_str())) return false;
      // On a screen 640 wide, x = 600 allows a width of up to 40: the rectangle may touch the edge
      // but not cross it.
      const int64_t x = out.numbers[0], y = out.numbers[1], w = out.numbers[2], h = out.numbers[3];
      // Each bound alone first, so that the sums below cannot overflow.
      if (x < 0 || y < 0 || w < 1 || h < 1 || x >= screen.width || y >= screen.height ||
          w > screen.width - x || h > screen.height - y) {
        return fail("the rectangle must lie on the " + std::to_string(screen.width) + "x" +
                    std::to_string(screen.height) + " screen, at least 1x1");
      }
      return true;
    }
    if (kind == "nomessage") {
      out.what = verb::expect_no_message;
      if (words.size() != 4) return fail("usage: expect nomessage PROGRAM TYPE");
      out.text = words[2];
      if (!numbers(out, 3, 1, "expect nomessage PROGRAM TYPE")) return false;
      if (out.numbers[0] < 0 || out.numbers[0] > 255) return fail("message types are 0 to 255");
      return true;
    }
    if (kind == "running" || kind == "gone") {
      out.what = kind == "running" ? verb::expect_running : verb::expect_gone;
      if (words.size() != 3) return fail("usage: expect " + kind + " PROGRAM");
      out.text = words[2];
      return true;
    }
    if (kind == "message") {
      out.what = verb::expect_message;
      // Four words are the least, ending with the type; up to 39 bytes may follow it.
      if (words.size() < 4 || words.size() > 4 + 39) {
        return fail("usage: expect message PROGRAM TYPE [BYTE1 BYTE2 ...]");
      }
      out.text = words[2];
      // The type and the bytes land in one list, the type first, so the loop below checks the
      // range of both.
      if (!numbers(out, 3, words.size() - 3, "expect message PROGRAM TYPE [BYTE1 ...]")) {
        return false;
      }
      for (int64_t value : out.numbers) {
        if (value < 0 || value > 255) return fail("message bytes are 0 to 255");
      }
      return true;
    }
    return fail("unknown expectation: " + kind);
  }
};

}  // namespace

std::optional<script> parse_script(const std::string& name, const std::string& text,
                                   screen_size screen, std::string& error) {
  script parsed{name, {}};
  std::istringstream lines(text);
  std::string line;
  int number_of_line = 0;
  while (std::getline(lines, line)) {
    // Blank lines and comments count too, so the number in an error is the line's place in the
    // text.
    ++number_of_line;
    line_parser parser{screen, {}, false, {}};
    std::istringstream words(line);
    for (std::string word; words >> word;) parser.words.push_back(word);
    // The empty test guards the look at the first word. A '#' opens a comment only at the start of
    // a line: "quit # done" fails, because quit takes nothing.
    if (parser.words.empty() || parser.words[0][0] == '#') continue;
    // The verb is only a placeholder; parse sets the real one on every path that succeeds.
    command out{verb::quit, number_of_line, {}, {}, 0, {}, 5000};
    if (!parser.parse(out)) {
      error = name + ":" + std::to_string(number_of_line) + ": " + parser.problem;
      return std::nullopt;
    }
    parsed.commands.push_back(out);
    if (parser.click) {
      // The list holds a copy of the press, so the same command can be turned into its release:
      // "click left" gives a press and a release of the left button, both with this line's number.
      out.what = verb::release;
      parsed.commands.push_back(out);
    }
  }
  return parsed;
}

}  // namespace machine
