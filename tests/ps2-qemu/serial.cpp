/*
 * Drives the serial port by polling the line status before each byte out or in, so it works with
 * interrupts off too. The text and number writers all end in write_byte, and the blocking read
 * repeats serial_try_read. serial_init must run before the rest.
 */
#include "serial.h"

#include "ports.h"

namespace {

constexpr uint16_t com1 = 0x3f8;
constexpr uint16_t data_register = com1 + 0;
constexpr uint16_t interrupt_enable = com1 + 1;
constexpr uint16_t divisor_low = com1 + 0;
constexpr uint16_t divisor_high = com1 + 1;
constexpr uint16_t fifo_control = com1 + 2;
constexpr uint16_t line_control = com1 + 3;
constexpr uint16_t modem_control = com1 + 4;
constexpr uint16_t line_status = com1 + 5;

constexpr uint8_t line_8n1 = 0x03;
constexpr uint8_t line_divisor_latch = 0x80;
constexpr uint8_t modem_dtr_rts_out2 = 0x0b;  // OUT2 gates the interrupt line on a PC
constexpr uint8_t interrupt_on_receive = 0x01;
constexpr uint8_t status_data_ready = 0x01;
constexpr uint8_t status_transmit_empty = 0x20;

void write_byte(char c) {
  while ((port_in8(line_status) & status_transmit_empty) == 0) {
  }
  port_out8(data_register, static_cast<uint8_t>(c));
}

}  // namespace

void serial_init() {
  port_out8(interrupt_enable, 0);
  // While the latch bit is set, the first two ports hold the divisor; writing line_8n1 below
  // clears it, giving back the data and interrupt enable registers.
  port_out8(line_control, line_divisor_latch);
  port_out8(divisor_low, 1);  // 115200 baud
  port_out8(divisor_high, 0);
  port_out8(line_control, line_8n1);
  port_out8(fifo_control, 0);
  port_out8(modem_control, modem_dtr_rts_out2);
  port_out8(interrupt_enable, interrupt_on_receive);
}

void serial_write(const char* text) {
  for (; *text != 0; ++text) write_byte(*text);
}

void serial_write_hex(uint64_t value, int digits) {
  // Starts at the highest requested digit and drops anything above it: 0x124 with 2 digits prints
  // 24.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    write_byte("0123456789abcdef"[(value >> shift) & 0xf]);
  }
}

void serial_write_decimal(uint64_t value) {
  // The largest 64-bit value has 20 digits. They are stored lowest first, 384 as 4, 8, 3, then
  // written backwards.
  char digits[20];
  int count = 0;
  // Testing after the first digit lets zero print as 0.
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) write_byte(digits[--count]);
}

void serial_end_line() {
  write_byte('\n');
}

bool serial_try_read(uint8_t* byte) {
  // Returns at once with *byte untouched when nothing has arrived.
  if ((port_in8(line_status) & status_data_ready) == 0) return false;
  *byte = port_in8(data_register);
  return true;
}

uint8_t serial_read() {
  uint8_t byte;
  while (!serial_try_read(&byte)) {
  }
  return byte;
}

void fatal(const char* reason) {
  serial_write("fatal ");
  serial_write(reason);
  serial_end_line();
  machine_exit(exit_failed);
}
