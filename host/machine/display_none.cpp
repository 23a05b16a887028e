// The machine built without SDL: always headless.
#include "display.h"

namespace machine {

// Empty but complete, because destroying the unique_ptr to it needs a full type.
struct display::parts {};

bool display::available() {
  return false;
}
display::display() = default;
display::~display() = default;
bool display::open(const screen&, const display_choices&) {
  return false;
}
// False would tell the caller that the window was closed.
bool display::pump(input&) {
  return true;
}
int display::event_fd() const {
  return -1;
}
bool display::take_redraw_request() {
  return false;
}
void display::present(const screen&, const std::vector<screen_band>&, bool) {}

}  // namespace machine
