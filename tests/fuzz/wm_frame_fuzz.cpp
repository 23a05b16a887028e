// Whole frames of the real window manager on the fake platform, driven by fuzzer-chosen client
// behaviour and user input: window requests of any shape and number, every descriptor field a
// client can write (the whole flag word with the kind bits, the name, the header area, the offer
// and geometry fields, the pointer fields, the pixels), pointer, buttons, wheel and keys, and
// clients that end; between frames and at a chosen library call in the middle of one. After every
// frame the window manager must be sound (tests/robust/world.h); out-of-bounds accesses show up as
// AddressSanitizer reports.
#include <fuzzer/FuzzedDataProvider.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/robust/world.h"

namespace {

using namespace robust;

constexpr int16_t screen_width = 128;
constexpr int16_t screen_height = 96;
constexpr uint64_t first_client = 101;
constexpr uint64_t clients = 4;
constexpr int max_frames = 48;
constexpr uint64_t memory_pages = 8192;

enum Op : uint8_t {
  request,
  request_burst,
  write_flags,
  set_bits,
  clear_bits,
  write_name,
  write_header_area,
  write_offer,
  write_geometry,
  write_pointer_fields,
  paint,
  move_pointer,
  press_buttons,
  turn_wheel,
  strike_key,
  end_process,
  start_process,
  op_count,
};

[[noreturn]] void fail(const std::string& why, int frame) {
  std::fprintf(stderr, "window manager unsound after frame %d: %s\n", frame, why.c_str());
  std::abort();
}

wm_descriptor* pick_window(FuzzedDataProvider& in) {
  const uint64_t client = first_client + in.ConsumeIntegralInRange<uint64_t>(0, clients - 1);
  wm_object_entry* window = window_of(client, in.ConsumeIntegralInRange(0, 3));
  return window != nullptr ? window->descriptor : nullptr;
}

void request_from(FuzzedDataProvider& in, uint64_t client) {
  const auto x = in.ConsumeIntegral<int16_t>();
  const auto y = in.ConsumeIntegral<int16_t>();
  // Mostly sizes that fit, sometimes anything at all.
  const bool wild = in.ConsumeBool();
  const auto width =
      wild ? in.ConsumeIntegral<uint16_t>() : in.ConsumeIntegralInRange<uint16_t>(0, 300);
  const auto height =
      wild ? in.ConsumeIntegral<uint16_t>() : in.ConsumeIntegralInRange<uint16_t>(0, 200);
  const uint8_t kind = in.ConsumeBool() ? in.ConsumeIntegral<uint8_t>() : WM_WINDOW_CREATE;
  p().request_window(client, x, y, width, height, kind);
}

void apply(FuzzedDataProvider& in) {
  const uint64_t client = first_client + in.ConsumeIntegralInRange<uint64_t>(0, clients - 1);
  switch (in.ConsumeIntegralInRange<uint8_t>(0, op_count - 1)) {
    case request:
      request_from(in, client);
      break;
    case request_burst: {
      // Enough to fill the object table and go on asking.
      const int count = in.ConsumeIntegralInRange(1, 80);
      const auto width = in.ConsumeIntegralInRange<uint16_t>(1, 40);
      for (int i = 0; i < count; ++i) {
        p().request_window(client, static_cast<int16_t>(i * 3), static_cast<int16_t>(i * 2), width,
                           width);
      }
      break;
    }
    case write_flags:
      if (wm_descriptor* d = pick_window(in)) wm_flags_store(d, in.ConsumeIntegral<uint16_t>());
      break;
    case set_bits:
      if (wm_descriptor* d = pick_window(in)) wm_flags_set(d, in.ConsumeIntegral<uint16_t>());
      break;
    case clear_bits:
      if (wm_descriptor* d = pick_window(in)) wm_flags_clear(d, in.ConsumeIntegral<uint16_t>());
      break;
    case write_name:
      if (wm_descriptor* d = pick_window(in)) {
        d->name_length = in.ConsumeIntegral<uint8_t>();
        const std::string bytes = in.ConsumeRandomLengthString(wm_name_capacity);
        std::memcpy(d->name, bytes.data(), bytes.size());
      }
      break;
    case write_header_area:
      if (wm_descriptor* d = pick_window(in)) {
        d->header_x = in.ConsumeIntegral<uint8_t>();
        d->header_height = in.ConsumeIntegral<uint8_t>();
        d->header_width = in.ConsumeIntegral<uint16_t>();
      }
      break;
    case write_offer:
      if (wm_descriptor* d = pick_window(in)) {
        d->new_x = in.ConsumeIntegral<int16_t>();
        d->new_y = in.ConsumeIntegral<int16_t>();
        d->new_width = in.ConsumeIntegral<uint16_t>();
        d->new_height = in.ConsumeIntegral<uint16_t>();
      }
      break;
    case write_geometry:
      if (wm_descriptor* d = pick_window(in)) {
        d->x = in.ConsumeIntegral<int16_t>();
        d->y = in.ConsumeIntegral<int16_t>();
        d->width = in.ConsumeIntegral<uint16_t>();
        d->height = in.ConsumeIntegral<uint16_t>();
        d->pixel = in.ConsumeIntegral<uint64_t>();
      }
      break;
    case write_pointer_fields:
      if (wm_descriptor* d = pick_window(in)) {
        d->mouse_x = in.ConsumeIntegral<int16_t>();
        d->mouse_y = in.ConsumeIntegral<int16_t>();
        d->mouse_z = in.ConsumeIntegral<int16_t>();
      }
      break;
    case paint: {
      const uint64_t owner = first_client + in.ConsumeIntegralInRange<uint64_t>(0, clients - 1);
      if (wm_object_entry* window = window_of(owner)) {
        const auto colour = in.ConsumeIntegral<uint32_t>();
        uint32_t* pixels = wm_descriptor_pixels(window->descriptor);
        for (int32_t i = 0; i < int32_t{window->width} * window->height; ++i) pixels[i] = colour;
      }
      break;
    }
    case move_pointer:
      point(in.ConsumeIntegralInRange(0, screen_width - 1),
            in.ConsumeIntegralInRange(0, screen_height - 1));
      break;
    case press_buttons:
      buttons(in.ConsumeIntegral<uint8_t>());
      break;
    case turn_wheel:
      wheel(in.ConsumeIntegral<int8_t>());
      break;
    case strike_key:
      key(in.ConsumeBool()
              ? in.PickValueInArray({uint16_t{WM_KEY_SUPER_PRESS}, uint16_t{WM_KEY_SUPER_RELEASE}})
              : in.ConsumeIntegral<uint16_t>());
      break;
    case end_process:
      p().live_pids.erase(client);
      break;
    case start_process:
      p().live_pids.insert(client);
      break;
    default:
      break;
  }
}

// The fake platform reports misuse of its calls (a block released twice, a page count that differs
// from the allocation) as test failures; in the fuzzer each is a finding.
bool platform_misused() {
  return ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  fake::reset();
  p().width = screen_width;
  p().height = screen_height;
  p().pitch = screen_width * 4 + 16;
  for (uint64_t c = 0; c < clients; ++c) p().live_pids.insert(first_client + c);
  limit_memory(memory_pages);
  wm_init();
  if (const std::string why = unsound(); !why.empty()) fail(why, -1);

  for (int frame = 0; frame < max_frames && in.remaining_bytes() > 0; ++frame) {
    const int ops = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < ops; ++i) apply(in);
    // One more at the chosen library call of the frame: a client writes at any moment.
    const int at = in.ConsumeIntegralInRange(-1, 40);
    int calls = 0;
    p().on_call = [&] {
      if (calls++ == at) apply(in);
    };
    wm_frame();
    p().on_call = nullptr;
    if (const std::string why = unsound(); !why.empty()) fail(why, frame);
    if (platform_misused()) fail("the fake platform reported a misuse", frame);
  }
  fake::reset();
  return 0;
}
