// Every key the driver's tables can produce is reachable, from a host keyboard and by name, and
// arrives as the code the tables give it.
#include "keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ps2/keyboard.h"
#include "ps2_machine.h"

namespace {

using i8042::Set1Key;
using Codes = std::vector<uint16_t>;

bool same(Set1Key a, Set1Key b) {
  return a.prefix == b.prefix && a.code == b.code;
}

// The codes one tap of the key gives on a freshly started machine, through the real handlers.
Codes tap(Set1Key key) {
  i8042::Ps2Machine machine;
  machine.start();
  machine.key_tap(key);
  return machine.take_keys();
}

// Press and release as the driver produces them from an unshifted start (Caps Lock's release does
// not flip back, but the release is still looked up in the table current before it).
Codes expected_tap(Set1Key key) {
  if (key.prefix == 0xE0) {
    return {static_cast<uint16_t>(0xE000 | key.code), static_cast<uint16_t>(0xE080 | key.code)};
  }
  const uint16_t press = ps2_keymap[key.code];
  const bool flips = press == 0xE02A || press == 0xE036 || press == 0xE03A;
  const uint16_t* release_table = flips && press == 0xE03A ? ps2_keymap_shift : ps2_keymap;
  return {press, static_cast<uint16_t>(release_table[key.code] + 0x80)};
}

TEST(HostKeys, EveryKeyOfTheDriversTablesIsOnTheHostKeyboard) {
  for (uint8_t code = 0; code < ps2_keymap_size; ++code) {
    if (ps2_keymap[code] == 0) continue;
    std::optional<uint16_t> usage;
    for (uint16_t u = 0; u < 0x100 && !usage; ++u) {
      const auto key = machine::key_for_host_usage(u);
      if (key && same(*key, Set1Key{0, code})) usage = u;
    }
    ASSERT_TRUE(usage.has_value()) << "no host key sends scancode " << int{code};
    EXPECT_EQ(tap(Set1Key{0, code}), expected_tap(Set1Key{0, code}))
        << "scancode " << int{code} << " from usage " << *usage;
  }
}

TEST(HostKeys, EveryHostKeyArrivesAsItsCodes) {
  int keys = 0;
  for (uint16_t usage = 0; usage < 0x100; ++usage) {
    const auto key = machine::key_for_host_usage(usage);
    if (!key) continue;
    ++keys;
    const Codes codes = tap(*key);
    if (key->prefix == 0 && ps2_keymap[key->code] == 0) {
      // The key beside left Shift on some keyboards: the tables give it no code, only the release.
      EXPECT_EQ(codes, Codes{0x0080}) << "usage " << usage;
    } else {
      EXPECT_EQ(codes, expected_tap(*key)) << "usage " << usage;
    }
  }
  EXPECT_GT(keys, 100);
}

TEST(HostKeys, TheKeysTheIssueNamedArriveAsTheirCharactersAndCodes) {
  struct Case {
    uint16_t usage;
    uint16_t press;
  };
  const Case cases[] = {
      {0x33, ';'},    {0x34, '\''},   {0x2F, '['},    {0x30, ']'},    {0x31, '\\'},
      {0x35, '`'},    {0x59, 0xE14F}, {0x60, 0xE048}, {0x62, 0xE152}, {0x63, 0xE153},
      {0x55, 0xE037}, {0x56, 0xE04A}, {0x57, 0xE04E}, {0x54, 0xE035}, {0x58, 0xE01C},
      {0x46, 0xE037}, {0x65, 0xE05D}, {0x53, 0xE045}, {0x47, 0xE046},
  };
  for (const Case& c : cases) {
    const auto key = machine::key_for_host_usage(c.usage);
    ASSERT_TRUE(key.has_value()) << "usage " << c.usage;
    EXPECT_EQ(tap(*key).front(), c.press) << "usage " << c.usage;
  }
}

TEST(HostKeys, RightCtrlAndBothGuiKeysAreSuper) {
  for (const uint16_t usage : {uint16_t{0xE3}, uint16_t{0xE4}, uint16_t{0xE7}}) {
    const auto key = machine::key_for_host_usage(usage);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(tap(*key), (Codes{0xE05B, 0xE0DB})) << "usage " << usage;
  }
  EXPECT_FALSE(machine::key_for_host_usage(0x48)) << "Pause goes by input::key_pause";
}

// A recorded session names every key it saw.
TEST(NamedKeys, EveryHostKeyHasAName) {
  for (uint16_t usage = 0; usage < 0x100; ++usage) {
    const auto key = machine::key_for_host_usage(usage);
    if (!key) continue;
    const char* name = machine::key_name(*key);
    ASSERT_NE(name, nullptr) << "usage " << usage;
    EXPECT_TRUE(same(*machine::key_by_name(name), *key)) << name;
  }
}

TEST(NamedKeys, EveryKeyOfTheDriversTablesHasAName) {
  for (uint8_t code = 0; code < ps2_keymap_size; ++code) {
    if (ps2_keymap[code] == 0) continue;
    bool named = false;
    for (const machine::named_key& entry : machine::named_keys()) {
      named = named || same(entry.key, Set1Key{0, code});
    }
    EXPECT_TRUE(named) << "scancode " << int{code};
  }
}

TEST(NamedKeys, NamesAreUniqueAndEachNamesAKeyAHostKeyboardHas) {
  std::set<std::string> names;
  for (const machine::named_key& entry : machine::named_keys()) {
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    ASSERT_TRUE(machine::key_by_name(entry.name).has_value());
    EXPECT_TRUE(same(*machine::key_by_name(entry.name), entry.key)) << entry.name;
    // Right Ctrl and the right GUI key are Super on the host; every other named key is some host
    // key's.
    if (std::string(entry.name) == "rctrl" || std::string(entry.name) == "rsuper") continue;
    bool reachable = false;
    for (uint16_t u = 0; u < 0x100 && !reachable; ++u) {
      const auto key = machine::key_for_host_usage(u);
      reachable = key && same(*key, entry.key);
    }
    EXPECT_TRUE(reachable) << entry.name;
  }
  EXPECT_FALSE(machine::key_by_name("nosuchkey"));
}

}  // namespace
