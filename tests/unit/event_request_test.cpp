/*
 * Puts window requests in the fake platform's incoming queue and checks what one event pass makes
 * of them. A malformed request is dropped without a reply, one that cannot be served is answered
 * with address 0, and a served one gets a window, a block shared with the client and that block's
 * client address in the reply. The failure tests record pages, objects and the active object
 * before the pass and compare them afterwards, so anything left half done shows. Each test calls
 * start itself, as the plain fixture is used here.
 */
#include <cstring>

#include "wm/event.h"
#include "wm_fixture.h"

namespace {

using Requests = WmTest;

uint64_t pages_of(const wm_object_entry* o) {
  // Rounds up to whole pages: 4096 bytes take 1 page and 4097 take 2.
  return (o->size + 4095) / 4096;
}

TEST_F(Requests, MalformedRequestsGetNoReplyAndCreateNothing) {
  struct Case {
    const char* what;
    uint16_t width, height;
    uint8_t request;
  };
  // Each row breaks one field and keeps the others valid, so a missing check cannot hide behind
  // another.
  const Case cases[] = {
      {"width 0", 0, 10, WM_WINDOW_CREATE},
      {"height 0", 10, 0, WM_WINDOW_CREATE},
      {"request byte 1", 10, 10, 1},
  };
  for (const Case& c : cases) {
    fake::reset();
    start();
    wm->panel_refresh = 0;
    wm_object_entry* active = wm->object_active;
    const uint64_t pages = p().pages_held();
    p().request_window(42, 5, 5, c.width, c.height, c.request);
    wm_event();
    EXPECT_TRUE(p().sent.empty()) << c.what;
    // A dropped request must still leave the queue, or later passes would meet it again.
    EXPECT_TRUE(p().incoming.empty()) << c.what;
    EXPECT_EQ(wm->object_count, 3u) << c.what;
    EXPECT_EQ(p().pages_held(), pages) << c.what;
    EXPECT_EQ(wm->object_active, active) << c.what;
    EXPECT_EQ(wm->panel_refresh, 0) << c.what;
  }
}

TEST_F(Requests, EveryWaitingRequestIsAnsweredInOnePassInOrder) {
  start();
  p().request_window(42, 10, 20, 100, 50);
  p().request_window(45, 0, 0, 0, 9);  // dropped, and the ones after it are still answered
  p().request_window(43, 30, 40, 64, 32);
  p().request_window(44, 50, 60, 8, 8);
  wm_event();

  ASSERT_EQ(p().sent.size(), 3u);
  ASSERT_EQ(p().shares.size(), 3u);
  const uint64_t clients[] = {42, 43, 44};
  wm_object_entry* windows[3];
  for (int i = 0; i < 3; ++i) {
    const fake::Message& reply = p().sent[static_cast<size_t>(i)];
    const fake::Share& share = p().shares[static_cast<size_t>(i)];
    EXPECT_EQ(reply.pid, clients[i]);
    EXPECT_EQ(reply.message.type, WM_MESSAGE_TYPE_WINDOW);
    EXPECT_EQ(reply.message.reply.address, share.address);
    EXPECT_EQ(share.pid, clients[i]);
    EXPECT_EQ(share.mode, 1u);

    windows[i] = nullptr;
    for (wm_object_entry* o : stacking()) {
      // The share records the block as the window manager sees it, which ties the reply to its
      // window; share.address is the same block as the client sees it.
      if (o->descriptor == share.block) windows[i] = o;
    }
    ASSERT_NE(windows[i], nullptr);
    EXPECT_EQ(share.pages, pages_of(windows[i]));
    EXPECT_EQ(windows[i]->pid, clients[i]);
    // The client finds its pixels 4096 bytes into the block, as the shared header also says.
    EXPECT_EQ(windows[i]->descriptor->pixel, share.address + 4096);
    // All three windows carry both bits, including the two that are no longer object_active.
    EXPECT_EQ(flags(windows[i]) & (WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_ACTIVE), 0x0003);
  }
  EXPECT_NE(p().shares[0].address, p().shares[1].address);
  EXPECT_NE(p().shares[1].address, p().shares[2].address);
  EXPECT_EQ(windows[0]->x, 10);
  EXPECT_EQ(windows[0]->y, 20);
  EXPECT_EQ(windows[0]->width, 100);
  EXPECT_EQ(windows[0]->height, 50);

  EXPECT_EQ(wm->object_active, windows[2]);
  // A new window goes in below the cursor and the panel but above the older windows, so the last
  // one served is the highest of the three.
  EXPECT_EQ(stacking(),
            (std::vector<wm_object_entry*>{wm->object_cursor, wm->object_panel, windows[2],
                                           windows[1], windows[0], wm->object_workbench}));
  EXPECT_EQ(wm->panel_refresh, 1);
}

TEST_F(Requests, ReplyOverwritesOnlyTheAddress) {
  start();
  p().request_window(42, 1, 2, 3, 0x0203);
  wm_message& request = p().incoming.back().message;
  // Bytes 10 to 39 get the distinct values 0xaa to 0xc7, so a cleared or shifted byte in the reply
  // shows.
  for (uint8_t i = 10; i < 40; ++i) request.bytes[i] = static_cast<uint8_t>(0xa0 + i);
  // A copy is needed because request refers to the queue entry, which the pass takes away.
  const wm_message sent = request;
  wm_event();

  ASSERT_EQ(p().sent.size(), 1u);
  const wm_message& reply = p().sent[0].message;
  EXPECT_EQ(reply.bytes[0], 0);
  EXPECT_EQ(reply.reply.address, p().shares.at(0).address);
  // The address fills bytes 1 to 8, so the comparison runs from byte 9 to byte 39.
  EXPECT_EQ(0, std::memcmp(reply.bytes + 9, sent.bytes + 9, 31));
}

TEST_F(Requests, PositionIsTakenAsSigned) {
  start();
  p().request_window(42, -1, static_cast<int16_t>(0x8000), 10, 10);  // x = 65535, y = 32768
  wm_event();
  wm_object_entry* window = wm->object_active;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->x, -1);
  EXPECT_EQ(window->y, -32768);
  EXPECT_EQ(window->descriptor->x, -1);
  EXPECT_EQ(window->descriptor->y, -32768);
}

TEST_F(Requests, NoWindowToMakeIsAnsweredWithZeroAndChangesNothing) {
  struct Case {
    const char* what;
    bool fill_table;
    bool no_pages;
  };
  const Case cases[] = {{"full table", true, false}, {"no pages", false, true}};
  for (const Case& c : cases) {
    fake::reset();
    start();
    if (c.fill_table) {
      while (wm->object_count < 64) ASSERT_NE(client_window(0, 0, 1, 1, 50), nullptr);
    }
    if (c.no_pages) p().page_alloc_fails = [](uint64_t, uint64_t) { return true; };
    wm->panel_refresh = 0;
    // Taken only after the table is filled, since each window made on the way may change the
    // active object.
    wm_object_entry* active = wm->object_active;
    std::vector<uint16_t> before;
    // Flags are compared for the whole stack, so a failed creation that had already altered
    // another object would be noticed.
    for (wm_object_entry* o : stacking()) before.push_back(flags(o));
    const uint64_t pages = p().pages_held();
    const uint64_t count = wm->object_count;

    p().request_window(42, 0, 0, 10, 10);
    wm_event();
    ASSERT_EQ(p().sent.size(), 1u) << c.what;
    EXPECT_EQ(p().sent[0].pid, 42u) << c.what;
    EXPECT_EQ(p().sent[0].message.reply.address, 0u) << c.what;
    EXPECT_TRUE(p().shares.empty()) << c.what;
    EXPECT_EQ(wm->object_count, count) << c.what;
    EXPECT_EQ(p().pages_held(), pages) << c.what;
    EXPECT_EQ(wm->object_active, active) << c.what;
    EXPECT_EQ(wm->panel_refresh, 0) << c.what;
    std::vector<uint16_t> after;
    for (wm_object_entry* o : stacking()) after.push_back(flags(o));
    EXPECT_EQ(after, before) << c.what;
  }
}

// A window its client cannot reach would stay on the screen for ever with nobody to draw or close
// it: it goes again at once.
TEST_F(Requests, FailedShareIsAnsweredWithZeroAndLeavesNoWindow) {
  start();
  wm_object_entry* active = wm->object_active;
  const std::vector<wm_object_entry*> before = stacking();
  // The count of top objects is kept apart from the list, so undoing the window has to restore
  // both.
  const uint64_t top_count = wm->object_top_count;
  p().share_fails = true;
  const uint64_t pages = p().pages_held();
  p().request_window(42, 0, 0, 10, 10);
  wm_event();

  ASSERT_EQ(p().sent.size(), 1u);
  EXPECT_EQ(p().sent[0].message.reply.address, 0u);
  EXPECT_EQ(stacking(), before);
  EXPECT_EQ(wm->object_top_count, top_count);
  EXPECT_EQ(wm->object_active, active);
  EXPECT_EQ(p().pages_held(), pages);

  // The slot is free again for the next request.
  p().share_fails = false;
  p().request_window(42, 0, 0, 10, 10);
  wm_event();
  // The three objects made at the start hold slots 0 to 2. Slot 3 is the first free one, and a
  // failed window that kept it would push this one to 4.
  EXPECT_EQ(slot(wm->object_active), 3u);
}

}  // namespace
