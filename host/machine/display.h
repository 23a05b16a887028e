// The desktop in an SDL window: the framebuffer's changed parts shown when the window manager drew
// (see presenter.h), and the host's mouse and keyboard turned into PS/2 input. The host cursor is
// hidden over the window, where the window manager draws its own. Right Ctrl stands in for the
// Super key, which host desktops often keep for themselves. The screen is enlarged by a whole
// factor only, centred in the window (display_scale.h). Pause writes a screenshot and never
// reaches the desktop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "input.h"
#include "recorder.h"
#include "screen.h"
#include "screen_changes.h"

namespace machine {

struct display_choices {
  int scale = 1;             // the window's first size, in host pixels per screen pixel
  bool show_damage = false;  // outline what changed in each presented frame
  std::string screenshot_folder = ".";
  recorder* record = nullptr;  // where the user's input goes besides the machine, if anywhere
};

class display {
 public:
  // Whether a display is there to open: SDL is built in, SDL_VIDEODRIVER is not "dummy" and
  // DISPLAY or WAYLAND_DISPLAY names a server.
  static bool available();

  display();
  ~display();
  // False, with a note on stderr, when no window could be made on the display the environment
  // names (never a window that nobody can see).
  bool open(const screen& shown, const display_choices& choices);
  // Takes every waiting host event; false when the window was closed.
  bool pump(input& devices);
  // The descriptor that becomes readable when host events arrive, or -1 when the display has none
  // to offer (then the loop polls).
  int event_fd() const;
  // True once after the window was uncovered or resized, when it must be drawn whole.
  bool take_redraw_request();
  // Shows the bands of the screen, or all of it when whole (the window's pixels were lost or
  // never drawn); only what is shown is sent to the host's display.
  void present(const screen& shown, const std::vector<screen_band>& bands, bool whole);

 private:
  struct parts;
  std::unique_ptr<parts> parts_;
};

}  // namespace machine
