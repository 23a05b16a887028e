#include "fpu_check.h"

#include "serial.h"

extern "C" void fpu_halt(const uint8_t* pattern, uint8_t* before, uint8_t* after);

namespace {

// FXSAVE's layout up to the end of xmm15: control and status words, st0..st7, mxcsr, xmm0..xmm15.
// The bytes after it are reserved or free for software and are not compared.
constexpr int compared_bytes = 416;
constexpr int save_area_size = 512;
constexpr int xmm_pattern_size = 16 * 16;
constexpr uint64_t driver_save_area = 0xFFFFFFFFFFFFF000;

alignas(16) uint8_t pattern[xmm_pattern_size];
alignas(16) uint8_t before[save_area_size];
alignas(16) uint8_t after[save_area_size];
bool pattern_ready;
fpu_check_totals totals;

void fill_pattern() {
  uint32_t value = 0x9e3779b9;
  for (int i = 0; i < xmm_pattern_size; ++i) {
    value = value * 1664525u + 1013904223u;
    pattern[i] = static_cast<uint8_t>(value >> 24);
  }
  pattern_ready = true;
}

}  // namespace

void fpu_checked_halt() {
  if (!pattern_ready) fill_pattern();
  // Reserved bytes inside the compared range are not written by FXSAVE: make them equal.
  for (int i = 0; i < save_area_size; ++i) before[i] = after[i] = 0;
  fpu_halt(pattern, before, after);
  ++totals.checks;
  for (int i = 0; i < compared_bytes; ++i) {
    if (before[i] != after[i]) {
      ++totals.clobbered;
      serial_write("fpu clobbered offset=");
      serial_write_decimal(static_cast<uint64_t>(i));
      serial_end_line();
      return;
    }
  }
}

fpu_check_totals fpu_check_results() {
  const auto* saved = reinterpret_cast<const volatile uint8_t*>(driver_save_area);
  totals.save_area_holds_halted_state = totals.checks > 0;
  for (int i = 0; i < compared_bytes; ++i) {
    if (saved[i] != before[i]) totals.save_area_holds_halted_state = false;
  }
  return totals;
}
