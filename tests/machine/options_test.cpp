// The machine's command line: both forms of a value, ranges, the output folder made or refused
// at start, --help and --version.
#include "options.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Parsed {
  std::optional<machine::options> options;
  std::string error;
  machine::request asked;
};

// Builds the argument vector main would get, with the program's name as word 0. The words are
// taken by value because the name is added to them and argv needs writable strings; the pointers
// are good until this function returns.
Parsed parse(std::vector<std::string> words) {
  words.insert(words.begin(), "machine");
  // Pointers are taken after the insert above, since inserting moves the strings and would leave
  // earlier pointers dangling.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  Parsed out;
  out.options =
      machine::parse_options(static_cast<int>(argv.size()), argv.data(), out.error, out.asked);
  return out;
}

TEST(Options, AValueComesAsTheNextWordOrAfterAnEqualsSign) {
  for (const auto& words : {std::vector<std::string>{"--size", "800x600"},
                            std::vector<std::string>{"--size=800x600"}}) {
    const Parsed parsed = parse(words);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->width, 800);
    EXPECT_EQ(parsed.options->height, 600);
  }
  // The space inside the value stays part of it: splitting into words is the shell's work, done
  // before argv exists.
  const Parsed first = parse({"--first=probe idle", "--time-limit=250"});
  ASSERT_TRUE(first.options) << first.error;
  EXPECT_EQ(first.options->first, "probe idle");
  EXPECT_EQ(first.options->time_limit_ms, 250);
}

TEST(Options, NumbersOutOfRangeAreRefusedWithTheirRange) {
  struct Case {
    std::vector<std::string> words;
    const char* error;
  };
  // Each error is searched for as a part of the message, so a row may give just its start. The
  // first number fits in 64 bits and is refused by the range; the second, about 1e20, does not fit
  // in 64 bits at all. 63 and 8193 lie one step outside 64 to 8192.
  const Case cases[] = {
      {{"--time-limit", "9200000000000"}, "--time-limit wants milliseconds from 1 to 604800000"},
      {{"--time-limit", "99999999999999999999"}, "--time-limit wants milliseconds from 1"},
      {{"--time-limit=0"}, "--time-limit wants milliseconds from 1"},
      {{"--time-limit", "-5"}, "--time-limit wants milliseconds from 1"},
      {{"--size", "63x100"}, "--size wants WxH, each 64 to 8192"},
      {{"--size=8193x100"}, "--size wants WxH, each 64 to 8192"},
      {{"--size", "100x100x"}, "--size wants WxH"},
      {{"--size"}, "--size needs a value"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--sise=1"}, "unknown option: --sise"},
  };
  for (const Case& c : cases) {
    const Parsed parsed = parse(c.words);
    EXPECT_FALSE(parsed.options) << c.words[0];
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
  // The upper limit itself is accepted: 604800000 ms is 7 days of 86400 s.
  const Parsed longest = parse({"--time-limit", "604800000"});
  EXPECT_TRUE(longest.options) << longest.error;
}

TEST(Options, TheOutputFolderIsMadeAtStartOrRefused) {
  char pattern[] = "/tmp/machine-options-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path scratch = pattern;
  // Neither "shots" nor "today" exists yet, so both levels have to be made.
  const std::string nested = (scratch / "shots" / "today").string();
  const Parsed made = parse({"--output", nested});
  ASSERT_TRUE(made.options) << made.error;
  EXPECT_TRUE(std::filesystem::is_directory(nested));

  const std::string file = (scratch / "a-file").string();
  fclose(fopen(file.c_str(), "w"));
  const Parsed blocked = parse({"--output=" + file});
  EXPECT_FALSE(blocked.options);
  EXPECT_NE(blocked.error.find("--output " + file + ": cannot make the folder"), std::string::npos)
      << blocked.error;
  // A path that runs through an ordinary file cannot become a folder either; here the refusal
  // counts, not its wording.
  const Parsed below = parse({"--output", file + "/below"});
  EXPECT_FALSE(below.options);

  // Root passes over permission bits, so a folder without the write bit refuses nothing when the
  // test runs as root.
  if (geteuid() != 0) {
    const std::string locked = (scratch / "locked").string();
    std::filesystem::create_directory(locked);
    // The folder exists and can be listed, so making it succeeds and the refusal has to come from
    // the check for writing.
    std::filesystem::permissions(
        locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const Parsed refused = parse({"--output", locked});
    EXPECT_FALSE(refused.options);
    EXPECT_NE(refused.error.find("cannot write there"), std::string::npos) << refused.error;
  }
  // remove_all lists "locked" with the read bit it kept, and unlinks it with the write bit of the
  // scratch folder.
  std::filesystem::permissions(scratch, std::filesystem::perms::owner_all);
  std::filesystem::remove_all(scratch);
}

TEST(Options, HelpAndVersionAreRequestsNotRuns) {
  EXPECT_EQ(parse({"--help"}).asked, machine::request::help);
  // A valid option before -h does not turn the request into a run.
  EXPECT_EQ(parse({"--size", "100x100", "-h"}).asked, machine::request::help);
  EXPECT_EQ(parse({"--version"}).asked, machine::request::version);
  EXPECT_EQ(parse({}).asked, machine::request::run);
  // The topics are looked up as literal text, so rewording the help can fail this test without any
  // change in behaviour.
  const std::string help = machine::usage;
  for (const char* topic : {"Right Ctrl is the Super key", "Exit status", "Environment",
                            "expect pixel", "--size WxH", "--version", "130"}) {
    EXPECT_NE(help.find(topic), std::string::npos) << topic;
  }
  EXPECT_NE(std::string(machine::version).find("built from"), std::string::npos);
}

}  // namespace
