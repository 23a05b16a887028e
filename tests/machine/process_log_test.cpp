/*
 * Feeds lines to a log that limits how much each process may write, and reads back what came
 * through. Captured gives the log a FILE in memory; lines go in with a pid, a name and a time, and
 * the helpers count the ones that arrived and add up the numbers in the suppression notes. The
 * times are made up, counted from the clock's zero point, so the allowance refills without any
 * waiting. The last test calls printable directly, with no log.
 */
#include "host/machine/process_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using machine::process_log;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Everything the log wrote, line by line.
class Captured {
 public:
  Captured() : file_(open_memstream(&text_, &size_)) {}
  ~Captured() {
    // Closing comes first, since it flushes and may still move the buffer; the buffer is the
    // caller's to free afterwards.
    fclose(file_);
    free(text_);
  }
  FILE* file() { return file_; }
  std::vector<std::string> lines() {
    // The stream brings text_ and size_ up to date at a flush or a close, so reading them without
    // this could miss lines.
    fflush(file_);
    std::vector<std::string> all;
    std::string line;
    for (size_t i = 0; i < size_; ++i) {
      if (text_[i] == '\n') {
        all.push_back(line);
        line.clear();
      } else {
        line += text_[i];
      }
    }
    // Text after the last newline is left out, so a line counts once it is complete.
    return all;
  }

 private:
  char* text_ = nullptr;
  size_t size_ = 0;
  // Declared last so that it is initialised last: open_memstream gets the addresses of the two
  // members above, and their initialisers must not run after it.
  FILE* file_;
};

size_t count_containing(const std::vector<std::string>& lines, const std::string& part) {
  size_t count = 0;
  for (const std::string& line : lines) count += line.find(part) != std::string::npos;
  return count;
}

// The lines left out, as the notes about them count them.
uint64_t suppressed_in(const std::vector<std::string>& lines) {
  uint64_t total = 0;
  for (const std::string& line : lines) {
    if (line.find("suppressed") == std::string::npos) continue;
    // The number follows the first ": " and stoull stops at the space behind it: "machine: 990
    // more lines" gives 990.
    total += std::stoull(line.substr(line.find(": ") + 2));
  }
  return total;
}

TEST(ProcessLogTest, EachProcessHasABurstThenALineASecond) {
  struct Case {
    const char* what;
    int lines;             // lines asked for, by one process
    microseconds spacing;  // between two of them
    size_t written;        // lines of the process's own that reach the log
  };
  const Case cases[] = {
      {"a few lines", 5, microseconds(0), 5},
      {"exactly the burst", 10, microseconds(0), 10},
      {"a flood at once", 100000, microseconds(0), 10},
      // Refilled at 1, 2, 3 and 4 s.
      {"a flood over five seconds", 50000, microseconds(100), 14},
      {"a line a second", 30, seconds(1), 30},
      // Two asked and one refilled each second: the burst runs out after ten seconds.
      {"two lines a second for 20 s", 40, milliseconds(500), 29},
  };
  for (const Case& c : cases) {
    Captured out;
    process_log log(out.file());
    const process_log::clock::time_point start{};
    for (int i = 0; i < c.lines; ++i) log.write(7, "flood", start + i * c.spacing, "asked");
    // No later line follows to carry the count of those left out, so forgetting the process has to
    // write the note; after the flood at once it accounts for 99990 lines.
    log.forget(7, "flood");
    const std::vector<std::string> lines = out.lines();
    EXPECT_EQ(count_containing(lines, "flood (pid 7) asked"), c.written) << c.what;
    EXPECT_EQ(suppressed_in(lines), c.lines - c.written) << c.what;
  }
}

TEST(ProcessLogTest, TheSuppressedLinesAreCountedExactly) {
  Captured out;
  process_log log(out.file());
  const process_log::clock::time_point start{};
  // All at one instant: ten are written and 990 held back. A second later one line is allowed
  // again, and the note goes in before it, which makes 12 lines.
  for (int i = 0; i < 1000; ++i) log.write(3, "loop", start, "asked");
  log.write(3, "loop", start + std::chrono::seconds(1), "asked");
  const std::vector<std::string> lines = out.lines();
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[10], "machine: 990 more lines about loop (pid 3) suppressed");
  EXPECT_EQ(lines[11], "machine: loop (pid 3) asked");
}

TEST(ProcessLogTest, OneProcessesFloodLeavesTheOthersTheirLines) {
  Captured out;
  process_log log(out.file());
  const process_log::clock::time_point start{};
  for (int i = 0; i < 1000; ++i) log.write(3, "loop", start, "asked");
  log.write(4, "quiet", start, "did not take a shared block in time");
  EXPECT_EQ(count_containing(out.lines(), "quiet (pid 4)"), 1u);
}

TEST(ProcessLogTest, ATerminalGetsNoControlBytesFromAProcess) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // The 0x9b literal is split because a hex escape would take the following "2" as another digit.
  // The string with a null byte gives its length, 3 + 1 + 4 = 8, or it would end at the null. The
  // limit of 200 counts the text before the dots.
  const Case cases[] = {
      {"plain text", "plain text"},
      {"\x1b]0;title\x07", "?]0;title?"},
      {"line\nbreak\r", "line?break?"},
      {"\x9b"
       "2J",
       "?2J"},
      {std::string("nul\0byte", 8), "nul?byte"},
      {std::string(300, 'a'), std::string(200, 'a') + "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(machine::printable(c.text, 200), c.shown) << c.shown;
}

}  // namespace
