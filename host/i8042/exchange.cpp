/*
 * Formats an exchange as its kind letter and two hex digits; the longest text, such as "D 0x47",
 * fits with its terminator.
 */
#include "exchange.h"

#include <cstdio>

namespace i8042 {

std::ostream& operator<<(std::ostream& out, const Exchange& exchange) {
  char text[8];
  char kind = exchange.kind == Exchange::Kind::command    ? 'C'
              : exchange.kind == Exchange::Kind::data_out ? 'D'
                                                          : 'R';
  std::snprintf(text, sizeof text, "%c 0x%02X", kind, exchange.byte);
  return out << text;
}

}  // namespace i8042
