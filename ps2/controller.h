// The i8042 controller: its wire constants, the polled port operations and the one-time set-up
// of the controller and the mouse.
#pragma once

#include <stdint.h>

inline constexpr uint8_t ps2_status_output_full = 0x01;  // a byte waits at the data port
inline constexpr uint8_t ps2_status_input_full = 0x02;   // the last byte written is not taken yet
inline constexpr uint8_t ps2_status_aux = 0x20;          // the waiting byte comes from the mouse

inline constexpr uint8_t ps2_command_read_config = 0x20;
inline constexpr uint8_t ps2_command_write_config = 0x60;
inline constexpr uint8_t ps2_command_write_aux = 0xD4;

// Configuration byte: bit 1 enables the auxiliary port's interrupt, bit 5 disables its clock.
inline constexpr uint8_t ps2_config_keep = 0xDD;
inline constexpr uint8_t ps2_config_aux_interrupt = 0x02;

inline constexpr uint8_t ps2_mouse_reset = 0xFF;
inline constexpr uint8_t ps2_mouse_set_defaults = 0xF6;
inline constexpr uint8_t ps2_mouse_sample_rate = 0xF3;
inline constexpr uint8_t ps2_mouse_get_id = 0xF2;
inline constexpr uint8_t ps2_mouse_enable_reporting = 0xF4;
inline constexpr uint8_t ps2_mouse_ack = 0xFA;
inline constexpr uint8_t ps2_mouse_self_test_passed = 0xAA;

inline constexpr uint64_t ps2_vector_mouse = 0x2c;          // 32 + IRQ 12
inline constexpr uint64_t ps2_vector_keyboard = 0x21;       // 32 + IRQ 1
inline constexpr uint64_t ps2_redirection_mouse = 0x28;     // 0x10 + 2 * IRQ 12
inline constexpr uint64_t ps2_redirection_keyboard = 0x12;  // 0x10 + 2 * IRQ 1
inline constexpr uint64_t ps2_gate_trap = 0x8f00;  // present, privilege 0, trap gate, no IST

// How long a wait on the controller may last, in milliseconds of the driver's clock (clock.h).
// A device answers a command within a few milliseconds, but its self-test after a reset can take
// seconds. The byte an interrupt announced is already waiting when the handler runs: waiting
// long for one that is not there (a stray interrupt, or a byte taken by the set-up) would only
// hold off every interrupt of the handler's priority class.
inline constexpr uint32_t ps2_reply_ms = 500;
inline constexpr uint32_t ps2_self_test_ms = 4000;
inline constexpr uint32_t ps2_interrupt_byte_ms = 1;

// What ps2_read gives when no byte arrived within the bound; never equal to a byte.
inline constexpr int16_t ps2_no_reply = -1;

enum class ps2_rate_reply : uint8_t { accepted, refused, silent };

extern "C" {

// false: status bit 0 stayed clear for the whole bound
bool ps2_wait_read(uint32_t bound_ms = ps2_reply_ms);
bool ps2_wait_write();  // false: status bit 1 stayed set for the whole bound
bool ps2_command(uint8_t command);
int16_t ps2_read(uint32_t bound_ms = ps2_reply_ms);  // the byte, or ps2_no_reply
uint8_t ps2_status();
bool ps2_write(uint8_t data);
void ps2_flush();
bool ps2_mouse_send(uint8_t data);
ps2_rate_reply ps2_mouse_rate(uint8_t rate);

// Measures the clock, sets up controller and mouse, then installs and routes both handlers. Stops
// silently at the first wrong reply or at a controller that does not answer in time; then nothing
// is installed.
void ps2_init();
}
