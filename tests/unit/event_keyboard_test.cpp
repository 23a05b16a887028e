/*
 * Checks who receives the key codes an event pass reads, and how super acts on the rest of that
 * pass. Codes wait in the fake platform's queue; a pass takes at most one and sends it to the pid
 * owning the object under the pointer. key_super stays in wm between passes.
 */
#include "event_fixture.h"

namespace {

using Keyboard = EventTest;

TEST_F(Keyboard, KeysGoToTheOwnerUnderThePointerNotTheActiveOne) {
  wm_object_entry* a = client_window(100, 100, 100, 100, 42);
  client_window(300, 100, 100, 100, 43);
  wm->object_active = a;
  settle(350, 150);
  p().keys.push_back(0x001e);
  pass(350, 150);
  EXPECT_EQ(sent(), std::vector<Sent>{key(43, 0x001e)});
}

TEST_F(Keyboard, OwnObjectsGetTheirKeysToo) {
  settle(500, 500);
  p().keys = {0x001e, 0x009e};
  pass(500, 500);
  pass(500, 760);
  EXPECT_EQ(sent(), (std::vector<Sent>{key(self, 0x001e), key(self, 0x009e)}));
}

TEST_F(Keyboard, OneCodePerPass) {
  client_window(100, 100, 100, 100, 42);
  settle(150, 150);
  p().keys = {0x001e, 0x0030};
  pass(150, 150);
  EXPECT_EQ(sent(), std::vector<Sent>{key(42, 0x001e)});
  pass(150, 150);
  pass(150, 150);
  EXPECT_EQ(sent(), (std::vector<Sent>{key(42, 0x001e), key(42, 0x0030)}));
}

TEST_F(Keyboard, SuperCodesAreTrackedAndForwarded) {
  client_window(100, 100, 100, 100, 42);
  settle(150, 150);
  p().keys = {WM_KEY_SUPER_PRESS, 0x001e, WM_KEY_SUPER_RELEASE};
  // Super stays 1 through the ordinary key between its press and release codes.
  const uint8_t expected_super[] = {1, 1, 0};
  for (uint8_t expected : expected_super) {
    pass(150, 150);
    EXPECT_EQ(wm->key_super, expected);
  }
  EXPECT_EQ(sent(), (std::vector<Sent>{key(42, WM_KEY_SUPER_PRESS), key(42, 0x001e),
                                       key(42, WM_KEY_SUPER_RELEASE)}));
}

TEST_F(Keyboard, SuperReadInAPassRulesTheLeftPressOfThatPass) {
  client_window(100, 100, 100, 100, 42);
  wm_object_entry* top = client_window(300, 100, 100, 100, 43);
  wm->object_active = top;
  const auto before = stacking();
  settle(150, 150);
  p().keys.push_back(WM_KEY_SUPER_PRESS);
  // Code and button arrive in one pass. If the button were judged before the key, window 42 would
  // also get a left press message.
  pass(150, 150, left);
  EXPECT_EQ(stacking(), before);
  EXPECT_EQ(wm->object_active, top);
  EXPECT_EQ(sent(), std::vector<Sent>{key(42, WM_KEY_SUPER_PRESS)});
}

}  // namespace
