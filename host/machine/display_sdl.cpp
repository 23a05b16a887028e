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

// Only the rows that changed go to the texture; whole rows, which keeps each upload one rectangle.
void upload_rows(SDL_Texture* texture, const screen& shown, const std::vector<screen_band>& bands) {
  for (const screen_band& band : bands) {
    const SDL_Rect rows{0, band.y, shown.width(), band.height};
    SDL_UpdateTexture(texture, &rows, shown.base() + size_t{band.y} * shown.pitch(),
                      static_cast<int>(shown.pitch()));
  }
}

}  // namespace

struct display::parts {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int event_fd = -1;
  bool redraw = true;
  const screen* shown = nullptr;
  display_choices choices;
  damage_finder damage;
  damage_marks marks;

  // Where the screen lies in the renderer's pixels, which are the window's unless the host
  // display has more pixels than points.
  screen_placement placement() const {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    return place_screen(shown->width(), shown->height(), width, height);
  }

  screen_point to_screen(int window_x, int window_y) const {
    int window_width = 1, window_height = 1, output_width = 1, output_height = 1;
    SDL_GetWindowSize(window, &window_width, &window_height);
    SDL_GetRendererOutputSize(renderer, &output_width, &output_height);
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

  void outline_damage(const screen_placement& placed) {
    const auto now = damage_marks::clock::now();
    marks.add(damage.take(shown->base(), shown->pitch(), shown->width(), shown->height()), now);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    for (const damage_marks::mark& mark : marks.live(now)) {
      SDL_SetRenderDrawColor(renderer, 255, 48, 48, static_cast<Uint8>(255 * mark.left));
      const SDL_Rect outline{placed.x + mark.rect.x * placed.scale,
                             placed.y + mark.rect.y * placed.scale, mark.rect.width * placed.scale,
                             mark.rect.height * placed.scale};
      SDL_RenderDrawRect(renderer, &outline);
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
  if (parts_->texture) SDL_DestroyTexture(parts_->texture);
  if (parts_->renderer) SDL_DestroyRenderer(parts_->renderer);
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
  if (parts_->window != nullptr) {
    // Below 1:1 a screen pixel would have to be dropped.
    SDL_SetWindowMinimumSize(parts_->window, shown.width(), shown.height());
    parts_->renderer = SDL_CreateRenderer(parts_->window, -1, 0);
  }
  if (parts_->renderer != nullptr) {
    // Whole-factor scaling with the nearest pixel: every screen pixel a sharp square.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    parts_->texture = SDL_CreateTexture(parts_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, shown.width(), shown.height());
  }
  if (parts_->texture == nullptr) {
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
  // Fading outlines of the damage are drawn anew until they are gone.
  bool asked = parts_->redraw;
  if (parts_->choices.show_damage && !parts_->marks.live(damage_marks::clock::now()).empty()) {
    asked = true;
  }
  parts_->redraw = false;
  return asked;
}

void display::present(const screen& shown, const std::vector<screen_band>& bands) {
  upload_rows(parts_->texture, shown, bands);
  const screen_placement placed = parts_->placement();
  // The bars around the screen are black.
  SDL_SetRenderDrawColor(parts_->renderer, 0, 0, 0, 255);
  SDL_RenderClear(parts_->renderer);
  const SDL_Rect target{placed.x, placed.y, placed.width, placed.height};
  SDL_RenderCopy(parts_->renderer, parts_->texture, nullptr, &target);
  if (parts_->choices.show_damage) parts_->outline_damage(placed);
  SDL_RenderPresent(parts_->renderer);
}

}  // namespace machine
