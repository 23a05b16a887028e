// Arbitrary byte streams, with arbitrary status bits, through both interrupt handlers. Checked
// after every interrupt: one end of interrupt, the pointer inside its limits (at 0 with a limit
// of 0), key slots only ever filled when empty and never more than one per byte, the handler
// state in range. Table over-reads show up as AddressSanitizer reports.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ps2/controller.h"
#include "ps2/driver.h"
#include "ps2/keyboard.h"
#include "ps2/mouse.h"
#include "ps2/port_hosted.h"

namespace {

constexpr uint64_t lapic = 0xFEE00000;

// Every status read and every data read takes the next input byte; past the end the
// controller is silent.
class FuzzBus final : public ps2_port_bus {
 public:
  FuzzBus(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool exhausted() const { return next_ >= size_; }
  uint8_t take() { return exhausted() ? 0 : data_[next_++]; }

  uint8_t in(uint16_t) override { return take(); }
  void out(uint16_t, uint8_t) override {}
  void lapic_store(uint64_t address, uint32_t value) override {
    if (address != lapic + kernel_lapic_eoi_offset || value != 0) std::abort();
    ++end_of_interrupts;
  }
  // The handlers' waits end once the counter has moved by their bound, which is 0 here: the
  // clock is never measured, so every wait gives up after one status read that finds nothing.
  uint64_t cycle_counter() override { return ++cycles_; }
  bool interrupts_disable() override { return false; }
  void interrupts_enable() override {}

  int end_of_interrupts = 0;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
  uint64_t cycles_ = 0;
};

int hook_calls;
void hook() {
  ++hook_calls;
}

void check(bool condition) {
  if (!condition) std::abort();
}

void check_pointer(const kernel_interface& record) {
  check(record.limit_x == 0 ? record.pointer_x == 0 : record.pointer_x < record.limit_x);
  check(record.limit_y == 0 ? record.pointer_y == 0 : record.pointer_y < record.limit_y);
}

uint16_t take16(FuzzBus& bus) {
  return static_cast<uint16_t>(bus.take() | bus.take() << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBus bus(data, size);
  ps2_port_attach(&bus);

  kernel_interface record{};
  record.lapic = lapic;
  record.limit_x = take16(bus);
  record.limit_y = take16(bus);
  record.pointer_x = record.limit_x == 0 ? 0 : static_cast<uint16_t>(take16(bus) % record.limit_x);
  record.pointer_y = record.limit_y == 0 ? 0 : static_cast<uint16_t>(take16(bus) % record.limit_y);
  ps2_kernel = &record;
  ps2_mouse_id = bus.take() & 1 ? 3 : 0;
  ps2_mouse_state = 0;
  ps2_shift = 0;
  ps2_key = 0;

  while (!bus.exhausted()) {
    uint8_t operation = bus.take();
    kernel_interface before = record;
    int hook_calls_before = hook_calls;
    bus.end_of_interrupts = 0;
    switch (operation % 4) {
      case 0:
        ps2_keyboard_handler();
        break;
      case 1:
        ps2_mouse_handler();
        break;
      case 2:  // the kernel takes a code
        record.key_slots[operation / 4 % 7] = 0;
        continue;
      case 3:  // the kernel sets or clears its hook
        record.pointer_hook = operation & 0x80 ? reinterpret_cast<uint64_t>(&hook) : 0;
        continue;
    }
    check(bus.end_of_interrupts == 1);
    check_pointer(record);
    check(ps2_mouse_state <= 3);
    check(ps2_key == 0 || ps2_key == 0xE000 || ps2_key == 0xE100);
    check(ps2_shift <= 1);
    int filled = 0;
    for (size_t slot = 0; slot < 7; ++slot) {
      if (record.key_slots[slot] == before.key_slots[slot]) continue;
      check(before.key_slots[slot] == 0);
      ++filled;
      for (size_t lower = 0; lower < slot; ++lower) check(before.key_slots[lower] != 0);
    }
    check(filled <= 1);
    if (record.pointer_hook != 0 && hook_calls != hook_calls_before) {
      check(record.pointer_x == before.pointer_x && record.pointer_y == before.pointer_y &&
            record.pointer_z == before.pointer_z &&
            record.pointer_buttons == before.pointer_buttons);
    }
  }

  ps2_port_attach(nullptr);
  ps2_kernel = nullptr;
  return 0;
}
