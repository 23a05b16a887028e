#include <SDL.h>
#include <SDL_syswm.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>

#include "damage.h"
#include "display.h"
#include "display_scale.h"
#include "keys.h"
#include "screenshot_name.h"

namespace machine {

namespace {

// The shortcut that writes a screenshot: the machine keeps Pause, so the desktop never sees it.
// It is the one key of a PC keyboard that the driver's tables give no code (it sends a sequence of
// its own), so every key the desktop knows still reaches it, F12 and Print Screen included.
bool is_screenshot_key(SDL_Scancode scancode) {
  return scancode == SDL_SCANCODE_PAUSE;
}

// The servers the environment names, as SDL's drivers for them and as the user knows them.
void named_servers(std::string& drivers, std::string& names) {
  for (const auto& [variable, driver] :
       {std::pair{"DISPLAY", "x11"}, std::pair{"WAYLAND_DISPLAY", "wayland"}}) {
    const char* value = getenv(variable);
    if (value == nullptr) continue;
    drivers += (drivers.empty() ? "" : ",") + std::string(driver);
    names += (names.empty() ? "" : ", ") + std::string(variable) + "=" + value;
  }
}

const char* button_name(uint8_t button) {
  switch (button) {
    case i8042::Ps2Mouse::button_left:
      return "left";
    case i8042::Ps2Mouse::button_right:
      return "right";
    default:
      return "middle";
  }
}

uint8_t button_for(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return i8042::Ps2Mouse::button_left;
    case SDL_BUTTON_RIGHT:
      return i8042::Ps2Mouse::button_right;
    case SDL_BUTTON_MIDDLE:
      return i8042::Ps2Mouse::button_middle;
    default:
      return 0;
  }
}

// The X server's connection, which the loop can wait on beside the processes' sockets. Other
// systems give none.
int host_event_fd(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
  return -1;
}

// The screen's rectangle in the window's pixels, cut to the window.
SDL_Rect in_window(const screen_placement& placed, const SDL_Surface& target, int x, int y,
                   int width, int height) {
  const SDL_Rect placed_rect{placed.x + x * placed.scale, placed.y + y * placed.scale,
                             width * placed.scale, height * placed.scale};
  const SDL_Rect window{0, 0, target.w, target.h};
  SDL_Rect cut{};
  if (!SDL_IntersectRect(&placed_rect, &window, &cut)) return {};
  return cut;
}

}  // namespace

struct display::parts {
  SDL_Window* window = nullptr;
  SDL_Surface* framebuffer = nullptr;  // the screen's pixels as SDL sees them, not a copy
  SDL_Surface* mark_colour = nullptr;  // one pixel of the damage outlines' red
  int event_fd = -1;
  bool redraw = true;
  const screen* shown = nullptr;
  display_choices choices;
  damage_finder damage;
  damage_marks marks;
  bool outlines_drawn = false;  // the window shows outlines, which a drawing without them clears

  // Where the screen lies in the window's pixels, which are more than its points when the host
  // display has more pixels than points.
  screen_placement placement() const {
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    return place_screen(shown->width(), shown->height(), width, height);
  }

  screen_point to_screen(int window_x, int window_y) const {
    int window_width = 1, window_height = 1, output_width = 1, output_height = 1;
    SDL_GetWindowSize(window, &window_width, &window_height);
    SDL_GetWindowSizeInPixels(window, &output_width, &output_height);
    const int x = window_width > 0 ? window_x * output_width / window_width : window_x;
    const int y = window_height > 0 ? window_y * output_height / window_height : window_y;
    return window_to_screen(placement(), x, y, shown->width(), shown->height());
  }

  void move(input& devices, int window_x, int window_y) {
    const screen_point at = to_screen(window_x, window_y);
    devices.move_to(at.x, at.y);
    if (choices.record) choices.record->move(at.x, at.y, recorder::clock::now());
  }

  void take_screenshot() {
    const std::string name = next_screenshot_name(choices.screenshot_folder);
    const std::string path = choices.screenshot_folder + "/" + name;
    std::string error;
    if (!shown->write_png(path, error)) {
      fprintf(stderr, "machine: no screenshot: %s\n", error.c_str());
      return;
    }
    printf("screenshot: %s\n", path.c_str());
    fflush(stdout);
    if (choices.record) choices.record->screenshot(name, recorder::clock::now());
  }

  // Copies the screen's rectangle into the window's pixels, enlarged by the placement's scale, and
  // says where in the window it went.
  SDL_Rect copy(SDL_Surface* target, const screen_placement& placed, int x, int y, int width,
                int height) {
    SDL_Rect from{x, y, width, height};
    SDL_Rect to{placed.x + x * placed.scale, placed.y + y * placed.scale, width * placed.scale,
                height * placed.scale};
    if (placed.scale == 1) {
      SDL_BlitSurface(framebuffer, &from, target, &to);
    } else {
      SDL_BlitScaled(framebuffer, &from, target, &to);
    }
    return in_window(placed, *target, x, y, width, height);
  }

  // Each mark's edges, one screen pixel wide, in red that fades with the mark.
  void outline_damage(SDL_Surface* target, const screen_placement& placed) {
    const auto now = damage_marks::clock::now();
    marks.add(damage.take(shown->base(), shown->pitch(), shown->width(), shown->height()), now);
    const std::vector<damage_marks::mark> live = marks.live(now);
    outlines_drawn = !live.empty();
    for (const damage_marks::mark& mark : live) {
      SDL_SetSurfaceAlphaMod(mark_colour, static_cast<Uint8>(255 * mark.left));
      const damage_rect& r = mark.rect;
      const damage_rect edges[] = {{r.x, r.y, r.width, 1},
                                   {r.x, r.y + r.height - 1, r.width, 1},
                                   {r.x, r.y, 1, r.height},
                                   {r.x + r.width - 1, r.y, 1, r.height}};
      for (const damage_rect& edge : edges) {
        SDL_Rect to = in_window(placed, *target, edge.x, edge.y, edge.width, edge.height);
        if (!SDL_RectEmpty(&to)) SDL_BlitScaled(mark_colour, nullptr, target, &to);
      }
    }
  }
};

bool display::available() {
  const char* driver = getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && strcmp(driver, "dummy") == 0) return false;
  return getenv("DISPLAY") != nullptr || getenv("WAYLAND_DISPLAY") != nullptr;
}

display::display() : parts_(std::make_unique<parts>()) {}

display::~display() {
  if (parts_->mark_colour) SDL_FreeSurface(parts_->mark_colour);
  if (parts_->framebuffer) SDL_FreeSurface(parts_->framebuffer);
  if (parts_->window) SDL_DestroyWindow(parts_->window);
  if (parts_->window) SDL_Quit();
}

bool display::open(const screen& shown, const display_choices& choices) {
  std::string drivers, names;
  named_servers(drivers, names);
  // Left to itself, SDL falls back to an offscreen driver when the named server cannot be reached:
  // a window nobody sees. Only the drivers of the servers named are tried, unless the user chose.
  if (getenv("SDL_VIDEODRIVER") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "machine: cannot open the display %s (%s)\n", names.c_str(), SDL_GetError());
    return false;
  }
  parts_->shown = &shown;
  parts_->choices = choices;
  // The window should fit the host's desktop: a scale too large for it is lowered.
  int scale = choices.scale > 0 ? choices.scale : 1;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    while (scale > 1 && (shown.width() * scale > usable.w || shown.height() * scale > usable.h)) {
      --scale;
    }
    if (scale != choices.scale) {
      fprintf(stderr, "machine: the host display has room for --scale %d only\n", scale);
    }
  }
  parts_->window =
      SDL_CreateWindow("Merul", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       shown.width() * scale, shown.height() * scale, SDL_WINDOW_RESIZABLE);
  // On X the window's own pixels are a shared-memory image that the server copies from, rect by
  // rect, in a tenth of a millisecond; the alternative, a texture drawn and swapped whole, costs
  // 4 to 10 ms a presentation with a software rasteriser. Elsewhere SDL chooses.
  if (strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  // The window manager's pixels are 0x..RRGGBB, the top byte not alpha: it is ignored.
  parts_->framebuffer = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(shown.base()), shown.width(), shown.height(), 32,
      static_cast<int>(shown.pitch()), SDL_PIXELFORMAT_RGB888);
  parts_->mark_colour = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGB888);
  if (parts_->mark_colour != nullptr) {
    SDL_FillRect(parts_->mark_colour, nullptr,
                 SDL_MapRGB(parts_->mark_colour->format, 255, 48, 48));
    SDL_SetSurfaceBlendMode(parts_->mark_colour, SDL_BLENDMODE_BLEND);
  }
  if (parts_->window != nullptr) {
    // Below 1:1 a screen pixel would have to be dropped.
    SDL_SetWindowMinimumSize(parts_->window, shown.width(), shown.height());
  }
  if (parts_->window == nullptr || parts_->framebuffer == nullptr ||
      parts_->mark_colour == nullptr || SDL_GetWindowSurface(parts_->window) == nullptr) {
    fprintf(stderr, "machine: cannot make a window on %s (%s)\n", names.c_str(), SDL_GetError());
    return false;
  }
  SDL_ShowCursor(SDL_DISABLE);
  parts_->event_fd = host_event_fd(parts_->window);
  return true;
}

bool display::pump(input& devices) {
  recorder* record = parts_->choices.record;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        return false;
      case SDL_MOUSEMOTION:
        parts_->move(devices, event.motion.x, event.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const uint8_t button = button_for(event.button.button);
        if (button == 0) break;
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        parts_->move(devices, event.button.x, event.button.y);
        devices.set_buttons(down ? static_cast<uint8_t>(devices.buttons() | button)
                                 : static_cast<uint8_t>(devices.buttons() & ~button));
        if (record) record->button(button_name(button), down, recorder::clock::now());
        break;
      }
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          parts_->redraw = true;
        }
        break;
      case SDL_MOUSEWHEEL:
        // SDL counts a turn away from the user as positive, PS/2 as negative.
        if (event.wheel.y != 0) {
          devices.wheel(-event.wheel.y);
          if (record) record->wheel(-event.wheel.y, recorder::clock::now());
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const SDL_Scancode scancode = event.key.keysym.scancode;
        if (is_screenshot_key(scancode)) {
          if (event.type == SDL_KEYDOWN && event.key.repeat == 0) parts_->take_screenshot();
          break;
        }
        // SDL's scancodes are the keys' USB usages.
        const auto key = key_for_host_usage(scancode);
        if (!key) break;
        const bool down = event.type == SDL_KEYDOWN;
        if (down) {
          devices.key_press(*key);
        } else {
          devices.key_release(*key);
        }
        // The host's repeats of a held key go in too, as a keyboard's own repeats would.
        if (record) record->key(key_name(*key), down, recorder::clock::now());
        break;
      }
      default:
        break;
    }
  }
  return true;
}

int display::event_fd() const {
  return parts_->event_fd;
}

bool display::take_redraw_request() {
  // Fading outlines of the damage are drawn anew until they are gone, and once more without them.
  bool asked = parts_->redraw;
  if (parts_->choices.show_damage &&
      (parts_->outlines_drawn || !parts_->marks.live(damage_marks::clock::now()).empty())) {
    asked = true;
  }
  parts_->redraw = false;
  return asked;
}

void display::present(const screen& shown, const std::vector<screen_band>& bands, bool whole) {
  // A new surface after every resize; its pixels are then undefined until drawn whole.
  SDL_Surface* target = SDL_GetWindowSurface(parts_->window);
  if (target == nullptr) return;
  const screen_placement placed = place_screen(shown.width(), shown.height(), target->w, target->h);
  if (whole || parts_->choices.show_damage) {
    // The bars around the screen are black.
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    parts_->copy(target, placed, 0, 0, shown.width(), shown.height());
    if (parts_->choices.show_damage) parts_->outline_damage(target, placed);
    SDL_UpdateWindowSurface(parts_->window);
    return;
  }
  std::vector<SDL_Rect> changed;
  for (const screen_band& band : bands) {
    changed.push_back(parts_->copy(target, placed, band.x, band.y, band.width, band.height));
  }
  SDL_UpdateWindowSurfaceRects(parts_->window, changed.data(), static_cast<int>(changed.size()));
}

}  // namespace machine
