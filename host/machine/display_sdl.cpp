#include <SDL.h>
#include <SDL_syswm.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "display.h"
#include "keys.h"

namespace machine {

namespace {

struct host_key {
  SDL_Scancode scancode;
  const char* name;
};

// The host's keys by the names of keys.h. Right Ctrl is the documented stand-in for Super.
constexpr host_key host_keys[] = {
    {SDL_SCANCODE_ESCAPE, "escape"},
    {SDL_SCANCODE_1, "1"},
    {SDL_SCANCODE_2, "2"},
    {SDL_SCANCODE_3, "3"},
    {SDL_SCANCODE_4, "4"},
    {SDL_SCANCODE_5, "5"},
    {SDL_SCANCODE_6, "6"},
    {SDL_SCANCODE_7, "7"},
    {SDL_SCANCODE_8, "8"},
    {SDL_SCANCODE_9, "9"},
    {SDL_SCANCODE_0, "0"},
    {SDL_SCANCODE_MINUS, "minus"},
    {SDL_SCANCODE_EQUALS, "equals"},
    {SDL_SCANCODE_BACKSPACE, "backspace"},
    {SDL_SCANCODE_TAB, "tab"},
    {SDL_SCANCODE_Q, "q"},
    {SDL_SCANCODE_W, "w"},
    {SDL_SCANCODE_E, "e"},
    {SDL_SCANCODE_R, "r"},
    {SDL_SCANCODE_T, "t"},
    {SDL_SCANCODE_Y, "y"},
    {SDL_SCANCODE_U, "u"},
    {SDL_SCANCODE_I, "i"},
    {SDL_SCANCODE_O, "o"},
    {SDL_SCANCODE_P, "p"},
    {SDL_SCANCODE_RETURN, "enter"},
    {SDL_SCANCODE_LCTRL, "ctrl"},
    {SDL_SCANCODE_A, "a"},
    {SDL_SCANCODE_S, "s"},
    {SDL_SCANCODE_D, "d"},
    {SDL_SCANCODE_F, "f"},
    {SDL_SCANCODE_G, "g"},
    {SDL_SCANCODE_H, "h"},
    {SDL_SCANCODE_J, "j"},
    {SDL_SCANCODE_K, "k"},
    {SDL_SCANCODE_L, "l"},
    {SDL_SCANCODE_LSHIFT, "shift"},
    {SDL_SCANCODE_Z, "z"},
    {SDL_SCANCODE_X, "x"},
    {SDL_SCANCODE_C, "c"},
    {SDL_SCANCODE_V, "v"},
    {SDL_SCANCODE_B, "b"},
    {SDL_SCANCODE_N, "n"},
    {SDL_SCANCODE_M, "m"},
    {SDL_SCANCODE_COMMA, "comma"},
    {SDL_SCANCODE_PERIOD, "period"},
    {SDL_SCANCODE_SLASH, "slash"},
    {SDL_SCANCODE_RSHIFT, "rshift"},
    {SDL_SCANCODE_LALT, "alt"},
    {SDL_SCANCODE_SPACE, "space"},
    {SDL_SCANCODE_CAPSLOCK, "capslock"},
    {SDL_SCANCODE_F1, "f1"},
    {SDL_SCANCODE_F2, "f2"},
    {SDL_SCANCODE_F3, "f3"},
    {SDL_SCANCODE_F4, "f4"},
    {SDL_SCANCODE_F5, "f5"},
    {SDL_SCANCODE_F6, "f6"},
    {SDL_SCANCODE_F7, "f7"},
    {SDL_SCANCODE_F8, "f8"},
    {SDL_SCANCODE_F9, "f9"},
    {SDL_SCANCODE_F10, "f10"},
    {SDL_SCANCODE_F11, "f11"},
    {SDL_SCANCODE_F12, "f12"},
    {SDL_SCANCODE_HOME, "home"},
    {SDL_SCANCODE_UP, "up"},
    {SDL_SCANCODE_PAGEUP, "pageup"},
    {SDL_SCANCODE_LEFT, "left"},
    {SDL_SCANCODE_RIGHT, "right"},
    {SDL_SCANCODE_END, "end"},
    {SDL_SCANCODE_DOWN, "down"},
    {SDL_SCANCODE_PAGEDOWN, "pagedown"},
    {SDL_SCANCODE_INSERT, "insert"},
    {SDL_SCANCODE_DELETE, "delete"},
    {SDL_SCANCODE_LGUI, "super"},
    {SDL_SCANCODE_RGUI, "super"},
    {SDL_SCANCODE_RCTRL, "super"},
    {SDL_SCANCODE_RALT, "ralt"},
};

std::optional<i8042::Set1Key> key_for(SDL_Scancode scancode) {
  for (const host_key& entry : host_keys) {
    if (entry.scancode == scancode) return key_by_name(entry.name);
  }
  return std::nullopt;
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

bool display::open(const screen& shown) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "machine: no window (%s); running headless\n", SDL_GetError());
    return false;
  }
  parts_->window = SDL_CreateWindow("machine", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    shown.width(), shown.height(), SDL_WINDOW_RESIZABLE);
  if (parts_->window != nullptr) {
    parts_->renderer = SDL_CreateRenderer(parts_->window, -1, 0);
  }
  if (parts_->renderer != nullptr) {
    // A resized window scales the screen; SDL maps the host pointer back to screen pixels.
    SDL_RenderSetLogicalSize(parts_->renderer, shown.width(), shown.height());
    parts_->texture = SDL_CreateTexture(parts_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, shown.width(), shown.height());
  }
  if (parts_->texture == nullptr) {
    fprintf(stderr, "machine: no window (%s); running headless\n", SDL_GetError());
    return false;
  }
  SDL_ShowCursor(SDL_DISABLE);
  parts_->event_fd = host_event_fd(parts_->window);
  return true;
}

bool display::pump(input& devices) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        return false;
      case SDL_MOUSEMOTION:
        devices.move_to(event.motion.x, event.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const uint8_t button = button_for(event.button.button);
        if (button == 0) break;
        devices.move_to(event.button.x, event.button.y);
        devices.set_buttons(event.type == SDL_MOUSEBUTTONDOWN
                                ? static_cast<uint8_t>(devices.buttons() | button)
                                : static_cast<uint8_t>(devices.buttons() & ~button));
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
        if (event.wheel.y != 0) devices.wheel(-event.wheel.y);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (auto key = key_for(event.key.keysym.scancode)) {
          if (event.type == SDL_KEYDOWN) {
            devices.key_press(*key);
          } else {
            devices.key_release(*key);
          }
        }
        break;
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
  const bool asked = parts_->redraw;
  parts_->redraw = false;
  return asked;
}

void display::present(const screen& shown, const std::vector<screen_band>& bands) {
  upload_rows(parts_->texture, shown, bands);
  SDL_RenderClear(parts_->renderer);
  SDL_RenderCopy(parts_->renderer, parts_->texture, nullptr, nullptr);
  SDL_RenderPresent(parts_->renderer);
}

}  // namespace machine
