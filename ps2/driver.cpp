#include "driver.h"

#include "port.h"

kernel_interface* ps2_kernel;
uint8_t ps2_mouse_id;
uint8_t ps2_mouse_state;
uint8_t ps2_shift;
uint16_t ps2_key;

// The only end-of-interrupt signal: the driver never writes to the legacy interrupt controller.
void ps2_end_of_interrupt() {
  ps2_lapic_store(ps2_record()->lapic + kernel_lapic_eoi_offset, 0);
}
