// Shared set-up for the window manager's unit tests: a fresh fake platform for every test, and ways
// to get a window manager either through its real start-up or as a bare state with empty lists.
#pragma once

#include <gtest/gtest.h>

#include "tests/fake/fake_platform.h"
#include "wm/flags.h"
#include "wm/init.h"
#include "wm/object.h"
#include "wm/state.h"

class WmTest : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  void TearDown() override { fake::reset(); }

  fake::Platform& p() { return fake::platform(); }

  // The real start-up on a screen of the given size.
  void start(int16_t width = 1024, int16_t height = 768) {
    p().width = width;
    p().height = height;
    p().pitch = static_cast<uint64_t>(width) * 4 + 64;
    wm_init();
  }

  // A state page with empty lists and a screen, but no objects and no back buffer.
  void bare(int16_t width = 1024, int16_t height = 768) {
    wm = static_cast<wm_state*>(std_memory_alloc(1));
    wm->pid = p().pid;
    wm->object_table = static_cast<wm_object_entry*>(std_memory_alloc(1));
    wm->object_list = static_cast<wm_object_entry**>(std_memory_alloc(1));
    wm->panel_list = static_cast<wm_object_entry**>(std_memory_alloc(1));
    wm->zone_list = static_cast<wm_zone_entry*>(std_memory_alloc(wm_zone_list_pages));
    wm->canvas.width = width;
    wm->canvas.height = height;
  }

  // The stacking list, top first.
  static std::vector<wm_object_entry*> stacking() {
    return {wm->object_list, wm->object_list + wm->object_count};
  }

  static uint16_t flags(const wm_object_entry* o) { return wm_flags_load(o->descriptor); }
  static uint32_t* pixels(const wm_object_entry* o) { return wm_descriptor_pixels(o->descriptor); }
  static uint64_t slot(const wm_object_entry* o) {
    return static_cast<uint64_t>(o - wm->object_table);
  }

  // A client window owned by another process, as a window request leaves it.
  wm_object_entry* client_window(int16_t x, int16_t y, uint16_t w, uint16_t h, uint64_t owner = 42,
                                 uint16_t flags = WM_OBJECT_FLAG_VISIBLE) {
    wm_object_entry* o = wm_object_create(x, y, w, h, flags);
    if (o != nullptr) {
      o->pid = owner;
      p().live_pids.insert(owner);
    }
    return o;
  }
};
