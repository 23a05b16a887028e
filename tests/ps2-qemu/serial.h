// COM1, the test kernel's only channel to the test script: text lines out, command bytes in.
#pragma once

#include <stdint.h>

void serial_init();
void serial_write(const char* text);
void serial_write_hex(uint64_t value, int digits);
void serial_write_decimal(uint64_t value);
void serial_end_line();

bool serial_try_read(uint8_t* byte);
uint8_t serial_read();

[[noreturn]] void fatal(const char* reason);
