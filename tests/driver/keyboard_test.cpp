// Scan code set 1 to key codes, fed byte by byte through the keyboard interrupt.
#include "ps2/keyboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ps2/driver.h"
#include "ps2_machine.h"
#include "set1_keys.h"
#include "usb_keys.h"

namespace {

using i8042::Ps2Machine;
namespace keys = i8042::keys;
using Codes = std::vector<uint16_t>;

Codes slots(const kernel_interface& record) {
  Codes codes;
  for (size_t slot = 0; slot < std::size(record.key_slots); ++slot) {
    codes.push_back(record.key_slots[slot]);
  }
  return codes;
}

class Keyboard : public testing::Test {
 protected:
  void SetUp() override { machine.start(); }

  Codes codes_after(const std::vector<uint8_t>& bytes) {
    machine.keyboard_bytes(bytes);
    return machine.take_keys();
  }

  Ps2Machine machine;
};

struct Sequence {
  const char* name;
  std::vector<uint8_t> bytes;
  Codes codes;
  uint8_t shift_after;
  friend void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }
};

class KeyboardSequences : public Keyboard, public testing::WithParamInterface<Sequence> {};

TEST_P(KeyboardSequences, GiveTheirCodes) {
  EXPECT_EQ(codes_after(GetParam().bytes), GetParam().codes);
  EXPECT_EQ(ps2_shift, GetParam().shift_after);
  EXPECT_EQ(ps2_key, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyboardSequences,
    testing::Values(
        Sequence{"A", {0x1E, 0x9E}, {0x0061, 0x00E1}, 0},
        Sequence{"ShiftA", {0x2A, 0x1E, 0x9E, 0xAA}, {0xE02A, 0x0041, 0x00C1, 0xE0AA}, 0},
        // The release is looked up in the table current at the release.
        Sequence{
            "ReleaseAfterShiftUp", {0x2A, 0x1E, 0xAA, 0x9E}, {0xE02A, 0x0041, 0xE0AA, 0x00E1}, 0},
        Sequence{"RightShift", {0x36, 0x0D, 0xB6}, {0xE036, 0x002B, 0xE0B6}, 0},
        // Caps Lock switches the whole shifted table, digits included; its release flips nothing.
        Sequence{"CapsThenOne", {0x3A, 0xBA, 0x02}, {0xE03A, 0xE0BA, 0x0021}, 1},
        Sequence{"UpArrow", {0xE0, 0x48, 0xE0, 0xC8}, {0xE048, 0xE0C8}, 0},
        Sequence{"Keypad8IsTheUpArrowsCode", {0x48, 0xC8}, {0xE048, 0xE0C8}, 0},
        Sequence{"Keypad4IsNotTheLeftArrow", {0x4B, 0xE0, 0x4B}, {0xE14B, 0xE04B}, 0},
        Sequence{"F12", {0x58, 0xD8}, {0xE158, 0xE1D8}, 0},
        Sequence{"KeyWithoutEntry", {0x55, 0xD5}, {0x0080}, 0},
        // Some keyboards wrap the cursor keys in a fake shift: E0 2A is a shift code too.
        Sequence{"PrefixedShiftPair", {0xE0, 0x2A}, {0xE02A}, 1},
        Sequence{
            "Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {0xE11D, 0xE045, 0xE19D, 0xE0C5}, 0},
        // Past both tables: presses 0x60 to 0x7F, releases 0xE2 to 0xFF (the keyboard's
        // replies among them) belong to no key and give nothing, shift state untouched.
        Sequence{
            "PastTheTables", {0x60, 0x6A, 0x7F, 0xE2, 0xEE, 0xFA, 0xFE, 0xFF, 0x1E}, {0x0061}, 0},
        Sequence{"PrefixedBytesPastTheTables", {0xE0, 0xFA, 0xE1, 0x7F}, {0xE0FA, 0xE17F}, 0}),
    [](const testing::TestParamInfo<Sequence>& param) { return std::string(param.param.name); });

TEST_F(Keyboard, KeysThroughTheSimulatedKeyboard) {
  machine.key_tap(keys::up);
  machine.key_press(keys::left_shift);
  machine.key_tap(keys::a);
  machine.key_release(keys::left_shift);
  EXPECT_EQ(machine.take_keys(), (Codes{0xE048, 0xE0C8, 0xE02A, 0x0041, 0x00C1, 0xE0AA}));
  machine.key_pause();
  EXPECT_EQ(machine.take_keys(), (Codes{0xE11D, 0xE045, 0xE19D, 0xE0C5}));
  EXPECT_EQ(ps2_shift, 0);
}

TEST_F(Keyboard, PrefixWaitsForItsSecondByte) {
  EXPECT_EQ(codes_after({0xE0}), Codes{});
  EXPECT_EQ(ps2_key, 0xE000);
  EXPECT_EQ(codes_after({0x48}), Codes{0xE048});
  EXPECT_EQ(codes_after({0xE1}), Codes{});
  EXPECT_EQ(ps2_key, 0xE100);
  EXPECT_EQ(codes_after({0x1D}), Codes{0xE11D});
}

TEST_F(Keyboard, FullSlotsDropCodesUntilTheKernelEmptiesOne) {
  machine.keyboard_bytes(std::vector<uint8_t>{0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
  machine.keyboard_bytes(std::vector<uint8_t>{0x09, 0x0A});  // '8' and '9' are lost
  kernel_interface& record = machine.record();
  EXPECT_EQ(slots(record), (Codes{'1', '2', '3', '4', '5', '6', '7'}));

  // A dropped shift code still flips the shift state.
  machine.keyboard_bytes(std::vector<uint8_t>{0x2A});
  EXPECT_EQ(ps2_shift, 1);

  record.key_slots[3] = 0;
  record.key_slots[5] = 0;
  machine.keyboard_bytes(std::vector<uint8_t>{0x1E});
  EXPECT_EQ(slots(record), (Codes{'1', '2', '3', 'A', '5', 0, '7'}));
}

// The tables as the keyboard's legend reads, written independently of the driver's layout.
struct ExpectedTables {
  uint16_t plain[ps2_keymap_size] = {};
  uint16_t shifted[ps2_keymap_size] = {};

  ExpectedTables() {
    place(0x02, "1234567890-=", "!@#$%^&*()_+");
    place(0x10, "qwertyuiop[]", "QWERTYUIOP{}");
    place(0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~");
    place(0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?");
    place(0x39, " ", " ");
    both(0x01, 0x1B);
    both(0x0E, 0x08);
    both(0x0F, 0x09);
    both(0x1C, 0x0D);
    both(0x1D, 0x1D);
    for (int code : {0x2A, 0x36, 0x37, 0x38, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41,
                     0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4C, 0x4E, 0x57}) {
      both(code, static_cast<uint16_t>(0xE000 | code));
    }
    for (int code : {0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x58}) {
      both(code, static_cast<uint16_t>(0xE100 | code));
    }
  }
  void place(size_t first, const char* unshifted, const char* shift) {
    for (size_t i = 0; unshifted[i] != 0; ++i) {
      plain[first + i] = static_cast<uint8_t>(unshifted[i]);
      shifted[first + i] = static_cast<uint8_t>(shift[i]);
    }
  }
  void both(size_t code, uint16_t entry) { plain[code] = shifted[code] = entry; }
};

TEST(KeyboardTables, MatchTheKeyLegend) {
  ExpectedTables expected;
  for (size_t code = 0; code < ps2_keymap_size; ++code) {
    EXPECT_EQ(ps2_keymap[code], expected.plain[code]) << "scancode " << code;
    EXPECT_EQ(ps2_keymap_shift[code], expected.shifted[code]) << "scancode " << code;
  }
}

// Every single byte through the handler, in both shift states: what the tables promise, and
// nothing at all for the bytes past them.
TEST_F(Keyboard, EveryByteInBothShiftStates) {
  ExpectedTables expected;
  for (uint8_t shift = 0; shift < 2; ++shift) {
    for (int byte = 0; byte < 0x100; ++byte) {
      if (byte == 0xE0 || byte == 0xE1) continue;
      ps2_shift = shift;
      Codes codes = codes_after({static_cast<uint8_t>(byte)});
      size_t index = static_cast<size_t>(byte & 0x7F);
      Codes wanted;
      if (index < ps2_keymap_size) {
        uint16_t entry = shift ? expected.shifted[index] : expected.plain[index];
        if (byte >= 0x80) {
          wanted.push_back(static_cast<uint16_t>(entry + 0x80));
        } else if (entry != 0) {
          wanted.push_back(entry);
        }
      }
      EXPECT_EQ(codes, wanted) << "byte " << byte << " shift " << int{shift};
    }
  }
}

}  // namespace

namespace {

struct UsageCase {
  uint16_t usage;
  uint16_t press;
  uint16_t release;
  friend void PrintTo(const UsageCase& item, std::ostream* out) { *out << "usage " << item.usage; }
};

class UsbUsages : public Keyboard, public testing::WithParamInterface<UsageCase> {};

// Host key events arrive as USB usages and must reach the driver as a PC keyboard's bytes.
TEST_P(UsbUsages, ReachTheSlotsAsTheirKeyCodes) {
  std::optional<i8042::Set1Key> key = i8042::set1_key_for_usb_usage(GetParam().usage);
  ASSERT_TRUE(key.has_value());
  machine.key_tap(*key);
  EXPECT_EQ(machine.take_keys(), (Codes{GetParam().press, GetParam().release}));
}

INSTANTIATE_TEST_SUITE_P(Keys, UsbUsages,
                         testing::Values(UsageCase{0x04, 0x0061, 0x00E1},    // a
                                         UsageCase{0x1D, 0x007A, 0x00FA},    // z
                                         UsageCase{0x1E, 0x0031, 0x00B1},    // 1
                                         UsageCase{0x28, 0x000D, 0x008D},    // Enter
                                         UsageCase{0x2C, 0x0020, 0x00A0},    // space
                                         UsageCase{0x45, 0xE158, 0xE1D8},    // F12
                                         UsageCase{0x52, 0xE048, 0xE0C8},    // up
                                         UsageCase{0x60, 0xE048, 0xE0C8},    // keypad 8
                                         UsageCase{0xE1, 0xE02A, 0xE0AA},    // left Shift
                                         UsageCase{0xE3, 0xE05B, 0xE0DB},    // left GUI: super
                                         UsageCase{0xE7, 0xE05C, 0xE0DC}));  // right GUI

TEST(UsbUsageTable, GivesWellFormedKeysAndNoneForPauseOrUnknownUsages) {
  int mapped = 0;
  for (uint16_t usage = 0; usage < 0x100; ++usage) {
    std::optional<i8042::Set1Key> key = i8042::set1_key_for_usb_usage(usage);
    if (!key) continue;
    ++mapped;
    EXPECT_TRUE(key->prefix == 0 || key->prefix == 0xE0) << usage;
    EXPECT_LT(key->code, 0x80) << usage;
  }
  EXPECT_GT(mapped, 100);
  EXPECT_FALSE(i8042::set1_key_for_usb_usage(i8042::usb_usage_pause));
  EXPECT_FALSE(i8042::set1_key_for_usb_usage(0x00));
  EXPECT_FALSE(i8042::set1_key_for_usb_usage(0x68));  // F13
}

}  // namespace
