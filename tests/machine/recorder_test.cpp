/*
 * Drives a recorder with made-up event times and checks the script it writes to a string stream.
 * Events go in as offsets from one clock reading and come out as commands with waits between them;
 * finish closes the script with quit. The first test also hands the text to parse_script, so
 * writer and parser have to agree on the format. The others check that a program's arguments stay
 * out of the commands and that rounding to milliseconds loses no time.
 */
#include "recorder.h"

#include <gtest/gtest.h>

#include <sstream>

#include "script.h"

namespace machine {
namespace {

using std::chrono::milliseconds;

// The lines of the record after its heading.
std::string body(const std::string& text) {
  std::istringstream lines(text);
  std::string line, kept;
  while (std::getline(lines, line)) {
    // Drops every line that starts with "#", also those between commands, so tests that care about
    // such notes search the full text.
    if (!line.empty() && line[0] != '#') kept += line + "\n";
  }
  return kept;
}

TEST(Recorder, ASessionIsWrittenAsTheScriptThatReplaysIt) {
  std::ostringstream out;
  const auto start = recorder::clock::now();
  recorder record(out, start, 640, 480);
  record.move(10, 20, start + milliseconds(500));
  // Motion within a frame of the host display keeps its last position only.
  record.move(11, 21, start + milliseconds(505));
  // The three moves become one, placed at the time of the first with the position of the last: the
  // wait before it is 500 ms and the one up to the press at 600 is 100.
  record.move(12, 22, start + milliseconds(510));
  record.button("left", true, start + milliseconds(600));
  record.move(100, 120, start + milliseconds(650));
  record.tick(start + milliseconds(700));
  record.button("left", false, start + milliseconds(700));
  // The flag says that a program started it. On replay that program starts it again, so the script
  // just expects it to be running; with false the script has to start it by exec.
  record.started("sarn", true, start + milliseconds(702));
  record.started("test", false, start + milliseconds(702));
  record.key("super", true, start + milliseconds(1000));
  record.wheel(-2, start + milliseconds(1000));
  record.key("super", false, start + milliseconds(1003));
  record.screenshot("screenshot-1.png", start + milliseconds(2000));
  record.finish(start + milliseconds(2500));
  EXPECT_EQ(body(out.str()),
            "wait 500 ms\n"
            "move 12 22\n"
            "wait 100 ms\n"
            "press left\n"
            "wait 50 ms\n"
            "move 100 120\n"
            "wait 50 ms\n"
            "release left\n"
            "wait 2 ms\n"
            "expect running sarn\n"
            "exec test\n"
            "wait 298 ms\n"
            "keydown super\n"
            "wheel -2\n"
            "wait 3 ms\n"
            "keyup super\n"
            "wait 997 ms\n"
            "screenshot screenshot-1.png\n"
            "wait 500 ms\n"
            "quit\n");
  std::string error;
  const auto parsed = parse_script("record", out.str(), {640, 480}, error);
  ASSERT_TRUE(parsed) << error;
  // The waits count as commands too; the lines with "#" do not.
  EXPECT_EQ(parsed->commands.size(), 20u);
}

TEST(Recorder, AStartedProgramsArgumentsCannotAddLinesToTheScript) {
  std::ostringstream out;
  const auto start = recorder::clock::now();
  recorder record(out, start, 64, 64);
  // The command keeps the first word alone. The full text goes into a "#" line with its control
  // characters replaced, so the newline cannot begin a command.
  record.started("3d /a\nexec hostile\r", true, start);
  record.finish(start);
  EXPECT_EQ(body(out.str()), "expect running 3d\nquit\n");
  EXPECT_NE(out.str().find("# started by a program: 3d /a?exec hostile?\n"), std::string::npos);
}

TEST(Recorder, WaitsAddUpToTheSessionsTimeWithoutDrift) {
  std::ostringstream out;
  const auto start = recorder::clock::now();
  recorder record(out, start, 64, 64);
  // Sub-millisecond remainders are carried to the next wait, not lost.
  for (int i = 1; i <= 10; ++i) {
    // Events are 1.5 ms apart and the last is at 15 ms. Cutting each gap down to 1 ms by itself
    // would add up to 10.
    record.key("a", true, start + std::chrono::microseconds(1500 * i));
  }
  std::istringstream lines(body(out.str()));
  std::string word;
  long total = 0, value = 0;
  while (lines >> word) {
    if (word == "wait" && lines >> value) total += value;
  }
  EXPECT_EQ(total, 15);
}

}  // namespace
}  // namespace machine
