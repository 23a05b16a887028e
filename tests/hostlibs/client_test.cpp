/*
 * Checks the client side of the window protocol against a stub platform that takes the place of
 * the mailbox, the sleeps, the wakes and the shared memory. A test queues messages in the stub's
 * incoming list, calls the client library, and then reads what the library sent, woke, released or
 * wrote into the window's block. Most tests first open a window over a block made in the test,
 * then act on it through its descriptor and pixels. The stub state is global, so it is reset
 * around each test, and replies must be queued before the call that waits for them.
 */
#include "clients/lib/client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clients/lib/decor.h"
#include "platform_stubs.h"
#include "wm/flags.h"

namespace {

class ClientTest : public ::testing::Test {
 protected:
  // Queued messages and recorded calls live in the global stub, so without a reset on both sides
  // one test's leftovers would reach the next.
  void SetUp() override { stubs::reset(); }
  void TearDown() override { stubs::reset(); }

  // Builds the answer to a window request; address 0 stands for a refusal.
  static wm_message reply_with(uint64_t address) {
    wm_message reply{};
    reply.reply.type = WM_MESSAGE_TYPE_WINDOW;
    reply.reply.address = address;
    return reply;
  }
  // Opens a window as if the window manager answered with a block made here.
  client_window open_window(uint16_t width, uint16_t height) {
    // The reply is queued before the open, which otherwise finds no answer and gives up after its
    // bounded wait. A failed open is reported with EXPECT because gtest's ASSERT macros need a
    // function returning void.
    wm_descriptor* block = stubs::make_block(width, height);
    stubs::platform().incoming.push_back({manager, reply_with(reinterpret_cast<uint64_t>(block))});
    client_window window;
    EXPECT_TRUE(client_window_open(window, 10, 20, width, height));
    return window;
  }

  // Read when the fixture is constructed, which is before SetUp resets the stub, so the tests rely
  // on a reset leaving the owner's pid the same.
  const uint64_t manager = stubs::platform().framebuffer_owner;
};

TEST_F(ClientTest, TheRequestCarriesTheGeometryAtItsOffsets) {
  const wm_message message = client_request(-1, 300, 640, 0x1234);
  // Type 0, then four little-endian 16-bit fields: -1 is ff ff, 300 is 0x012c and so 2c 01, 640 is
  // 0x0280 and so 80 02, and 0x1234 is 34 12.
  const uint8_t expected[10] = {0, 0, 0xff, 0xff, 0x2c, 0x01, 0x80, 0x02, 0x34, 0x12};
  EXPECT_EQ(std::memcmp(message.bytes, expected, sizeof expected), 0);
  // The unused tail must be zero, so no stray stack bytes go out with a request.
  for (size_t i = sizeof expected; i < wm_message_size; ++i) EXPECT_EQ(message.bytes[i], 0) << i;
}

TEST_F(ClientTest, OpeningSendsTheRequestToTheFramebuffersOwnerAndTakesItsReply) {
  wm_descriptor* block = stubs::make_block(64, 32);
  // A type-0 message from another process is no reply.
  stubs::platform().incoming.push_back({manager + 1, reply_with(0x1000)});
  stubs::platform().incoming.push_back({manager, reply_with(reinterpret_cast<uint64_t>(block))});
  client_window window;
  ASSERT_TRUE(client_window_open(window, 10, 20, 64, 32));
  ASSERT_EQ(stubs::platform().sent.size(), 1u);
  EXPECT_EQ(stubs::platform().sent[0].pid, manager);
  EXPECT_EQ(std::memcmp(&stubs::platform().sent[0].message, client_request(10, 20, 64, 32).bytes,
                        wm_message_size),
            0);
  // Had the first message been taken as the reply, the descriptor would be 0x1000 instead of this
  // block.
  EXPECT_EQ(window.descriptor, block);
  EXPECT_EQ(window.pixels, wm_descriptor_pixels(block));
  EXPECT_EQ(window.width, 64);
  EXPECT_EQ(window.height, 32);
}

TEST_F(ClientTest, NoWindowWhenTheReplySaysNoneOrNeverComes) {
  client_window window;
  stubs::platform().incoming.push_back({manager, reply_with(0)});
  EXPECT_FALSE(client_window_open(window, 0, 0, 10, 10));
  EXPECT_EQ(window.descriptor, nullptr);

  // Cleared so that only the sleeps of the next open, which has no reply queued, are counted.
  stubs::platform().sleeps = 0;
  EXPECT_FALSE(client_window_open(window, 0, 0, 10, 10));
  EXPECT_EQ(stubs::platform().sleeps, client_reply_patience) << "the wait is bounded";

  // The opens above sent requests of their own, so the count is compared with itself: a zero width
  // has to be turned down before anything is sent.
  const size_t sent = stubs::platform().sent.size();
  EXPECT_FALSE(client_window_open(window, 0, 0, 0, 10)) << "a request the manager would drop";
  EXPECT_EQ(stubs::platform().sent.size(), sent);
}

TEST_F(ClientTest, EventsAreDecodedFromTheirMessages) {
  wm_message key{};
  key.keyboard.type = WM_MESSAGE_TYPE_KEYBOARD;
  key.keyboard.key = 0xe05b;
  wm_message press{};
  press.mouse.type = WM_MESSAGE_TYPE_MOUSE;
  press.mouse.button = WM_MOUSE_LEFT_PRESS;
  wm_message wheel{};
  wheel.mouse.type = WM_MESSAGE_TYPE_MOUSE;
  wheel.mouse.button = WM_MOUSE_NONE;
  wheel.mouse.wheel = -3;
  auto& incoming = stubs::platform().incoming;
  // The key is queued last yet expected first: keyboard messages are taken ahead of mouse
  // messages, while the two mouse messages keep their order of arrival.
  incoming.push_back({manager, press});
  incoming.push_back({manager, wheel});
  incoming.push_back({manager, key});

  client_event event = client_event_next();
  EXPECT_EQ(event.kind, client_event_kind::key);
  EXPECT_EQ(event.key, 0xe05b);
  event = client_event_next();
  EXPECT_EQ(event.kind, client_event_kind::button);
  EXPECT_EQ(event.button, WM_MOUSE_LEFT_PRESS);
  event = client_event_next();
  EXPECT_EQ(event.kind, client_event_kind::wheel);
  EXPECT_EQ(event.wheel, -3);
  EXPECT_EQ(client_event_next().kind, client_event_kind::none);
}

// Another process can put messages of the event types into a client's mailbox; only those the
// window manager sent are events. Each case: the senders of a run of messages, and which of them
// come out as events, in order.
TEST_F(ClientTest, OnlyTheWindowManagersMessagesAreEvents) {
  const uint64_t forger = manager + 1;
  struct Case {
    const char* what;
    std::vector<uint64_t> senders;
    std::vector<uint16_t> keys_seen;  // the key codes that come out, in order
  };
  const Case cases[] = {
      {"a forged key alone", {forger}, {}},
      {"forged keys around a real one", {forger, manager, forger}, {0x62}},
      {"many forged keys before the real ones",
       {forger, forger, forger, manager, manager},
       {0x64, 0x65}},
      {"a message from no one", {0}, {}},
  };
  for (const Case& c : cases) {
    stubs::reset();
    auto& incoming = stubs::platform().incoming;
    for (size_t i = 0; i < c.senders.size(); ++i) {
      wm_message key{};
      key.keyboard.type = WM_MESSAGE_TYPE_KEYBOARD;
      // The code tells which sender a key came from: with forger, manager, forger the keys are
      // 0x61, 0x62 and 0x63, and 0x62 alone may come out.
      key.keyboard.key = static_cast<uint16_t>(0x61 + i);
      incoming.push_back({c.senders[i], key});
      // Each sender also presses a button, so the mouse path is checked for the sender too, and as
      // many presses as keys must come out.
      wm_message press{};
      press.mouse.type = WM_MESSAGE_TYPE_MOUSE;
      press.mouse.button = WM_MOUSE_LEFT_PRESS;
      incoming.push_back({c.senders[i], press});
    }
    std::vector<uint16_t> keys;
    size_t buttons = 0;
    // The loop ends at the first none, so a forged message has to be skipped within the call;
    // reporting none for it would hide the real events behind it.
    for (client_event event = client_event_next(); event.kind != client_event_kind::none;
         event = client_event_next()) {
      if (event.kind == client_event_kind::key) keys.push_back(event.key);
      if (event.kind == client_event_kind::button) ++buttons;
    }
    EXPECT_EQ(keys, c.keys_seen) << c.what;
    EXPECT_EQ(buttons, c.keys_seen.size()) << c.what;
    EXPECT_TRUE(incoming.empty()) << c.what << ": forged messages are taken, not left to pile up";
  }
}

TEST_F(ClientTest, AnOfferIsTakenOnceAndItsBitCleared) {
  client_window window = open_window(40, 30);
  client_geometry offer{};
  EXPECT_FALSE(client_window_offer(window, offer));
  window.descriptor->new_x = -5;
  window.descriptor->new_y = 7;
  window.descriptor->new_width = 1024;
  window.descriptor->new_height = 746;
  // The active bit is set alongside to show that taking the offer clears the properties bit and
  // leaves the others alone.
  wm_flags_set(window.descriptor, WM_OBJECT_FLAG_PROPERTIES | WM_OBJECT_FLAG_ACTIVE);
  ASSERT_TRUE(client_window_offer(window, offer));
  EXPECT_EQ(offer.x, -5);
  EXPECT_EQ(offer.y, 7);
  EXPECT_EQ(offer.width, 1024);
  EXPECT_EQ(offer.height, 746);
  EXPECT_EQ(wm_flags_load(window.descriptor), WM_OBJECT_FLAG_ACTIVE);
  EXPECT_FALSE(client_window_offer(window, offer));
}

TEST_F(ClientTest, NamingHeaderAndReleaseWriteTheDescriptor) {
  client_window window = open_window(200, 30);
  // Longer than the descriptor's name field, so the copy must be cut at the capacity.
  const std::string long_name(300, 'n');
  client_window_name(window, long_name.data(), long_name.size());
  EXPECT_EQ(window.descriptor->name_length, wm_name_capacity);
  EXPECT_TRUE(wm_flags_test(window.descriptor, WM_OBJECT_FLAG_NAME));

  client_decor decor = {
      "test", 4, {client_control::close, client_control::maximise, client_control::minimise}};
  client_decor_attach(window, decor);
  EXPECT_EQ(std::string(window.descriptor->name, 4), "test");
  EXPECT_EQ(window.descriptor->name_length, 4);
  EXPECT_EQ(window.descriptor->header_height, client_header_height);
  EXPECT_EQ(window.descriptor->header_width, 200 - 3 * client_control_width);
  // Controls are laid out from the right edge in the order listed. In a window 200 wide the three
  // cover columns 140 to 199, so 139 misses, and row 20 is already below them.
  EXPECT_EQ(client_decor_hit(window, decor, 199, 0), client_control::close);
  EXPECT_EQ(client_decor_hit(window, decor, 160, 19), client_control::maximise);
  EXPECT_EQ(client_decor_hit(window, decor, 140, 5), client_control::minimise);
  EXPECT_EQ(client_decor_hit(window, decor, 139, 5), client_control::none);
  EXPECT_EQ(client_decor_hit(window, decor, 199, 20), client_control::none);

  // Kept because the release clears the window's descriptor, and the flag is still to be read from
  // the block.
  wm_descriptor* block = window.descriptor;
  client_window_release(window);
  EXPECT_TRUE(wm_flags_test(block, WM_OBJECT_FLAG_RELEASE));
  ASSERT_EQ(stubs::platform().releases.size(), 1u);
  EXPECT_EQ(stubs::platform().releases[0].address, block);
  // Header page plus pixels, rounded up: 4096 + 24000 = 28096 bytes, which is 7 pages.
  EXPECT_EQ(stubs::platform().releases[0].pages, (4096u + 200 * 30 * 4 + 4095) / 4096);
  EXPECT_EQ(window.descriptor, nullptr);
}

// The window manager may be asleep: a request bit the client sets wakes it, once until the window
// manager has served the bit; a bit already waiting, or one that is cleared, wakes nobody.
TEST_F(ClientTest, ARequestWakesTheWindowManagerOnceUntilServed) {
  client_window window = open_window(40, 30);
  // A reference, so it shows each later wake; opening the window has added none.
  std::vector<uint64_t>& woken = stubs::platform().woken;
  client_window_flush(window);
  EXPECT_EQ(woken, std::vector<uint64_t>{manager});
  client_window_flush(window);
  EXPECT_EQ(woken.size(), 1u) << "the redraw is still waiting to be served";
  wm_flags_take(window.descriptor, WM_OBJECT_FLAG_FLUSH);  // served
  client_window_flush(window);
  EXPECT_EQ(woken.size(), 2u);
  // The flush bit is still waiting from the call before, so the hide bit alone causes this wake.
  client_window_set(window, WM_OBJECT_FLAG_FLUSH | WM_OBJECT_FLAG_HIDE);
  EXPECT_EQ(woken.size(), 3u) << "one of the bits is new";
  client_window_clear(window, WM_OBJECT_FLAG_HIDE);
  EXPECT_EQ(woken.size(), 3u);
  client_window_name(window, "n", 1);
  EXPECT_EQ(woken.size(), 4u);
  // The release is asked for while the block is still shared, so that the wake is honoured.
  client_window_release(window);
  EXPECT_EQ(woken.size(), 5u);
  ASSERT_EQ(stubs::platform().releases.size(), 1u);
  EXPECT_EQ(woken.back(), manager);
}

TEST_F(ClientTest, DrawingStaysInsideTheWindow) {
  const uint16_t width = 50, height = 20;
  client_window window = open_window(width, height);
  uint32_t* after = window.pixels + width * height;
  // Bytes between the last pixel and the end of the block's last page: 4096 + 4000 rounds up to
  // 8192, which leaves 96 bytes, or 24 words to watch for overruns.
  const uint64_t spare =
      (4096 + width * height * 4 + 4095) / 4096 * 4096 - 4096 - width * height * 4;
  for (uint64_t i = 0; i < spare / 4; ++i) after[i] = 0xdeadbeef;
  uint32_t* before = window.pixels - 1;
  *before = 0xdeadbeef;  // the header's last word, unused

  client_fill(window, -10, -10, 100, 100, 0xff111111);
  // Glyphs are 8 wide and the result counts the columns drawn. From x 40 the first ends at 47 and
  // the second would pass 50, giving 8; from x -4 the first is cut and the other two give 16.
  EXPECT_EQ(client_text(window, 40, 2, "abc", 3, 0xffffffff), 8u) << "one whole glyph fits";
  EXPECT_EQ(client_text(window, -4, 2, "abc", 3, 0xffffffff), 16u) << "the cut glyph is skipped";
  EXPECT_EQ(client_text(window, 0, 10, "abc", 3, 0xffffffff), 0u) << "rows do not fit";
  // Both ends lie outside the window, so the line has to be clipped along its way; the next one is
  // a single point on the very last pixel.
  client_line(window, -100, -7, 300, 90, 0xff00ff00);
  client_line(window, 49, 19, 49, 19, 0xff0000ff);
  EXPECT_EQ(window.pixels[19 * width + 49], 0xff0000ffu);
  EXPECT_EQ(*before, 0xdeadbeefu);
  for (uint64_t i = 0; i < spare / 4; ++i) ASSERT_EQ(after[i], 0xdeadbeefu);
}

}  // namespace
