#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>

#include "display.h"
#include "keys.h"

namespace machine {

namespace {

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

// The servers the environment names, as SDL's drivers for them and as the user knows them.
void named_servers(std::string& drivers, std::string& names) {
  for (const auto& [variable, driver] :
       {std::pair{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}}) {
    const char* value = getenv(variable);
    if (value == nullptr) continue;
    drivers += (drivers.empty() ? "" : ",") + std::string(driver);
    names += (names.empty() ? "" : ", ") + std::string(variable) + "=" + value;
  }
}

}  // namespace

struct display::parts {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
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
  std::string drivers, names;
  named_servers(drivers, names);
  // Left to itself, SDL falls back to an offscreen driver when the named server cannot be reached:
  // a window nobody sees. Only the drivers of the servers named are tried, unless the user chose.
  if (getenv("SDL_VIDEODRIVER") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "machine: cannot open the display %s (%s)\n", names.c_str(), SDL_GetError());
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
    fprintf(stderr, "machine: cannot make a window on %s (%s)\n", names.c_str(), SDL_GetError());
    return false;
  }
  SDL_ShowCursor(SDL_DISABLE);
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
      case SDL_MOUSEWHEEL:
        // SDL counts a turn away from the user as positive, PS/2 as negative.
        if (event.wheel.y != 0) devices.wheel(-event.wheel.y);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // SDL's scancodes are the keys' USB usages.
        if (event.key.keysym.scancode == SDL_SCANCODE_PAUSE) {
          if (event.type == SDL_KEYDOWN && event.key.repeat == 0) devices.key_pause();
        } else if (auto key = key_for_host_usage(event.key.keysym.scancode)) {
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

void display::present(const screen& shown) {
  SDL_UpdateTexture(parts_->texture, nullptr, shown.base(), static_cast<int>(shown.pitch()));
  SDL_RenderClear(parts_->renderer);
  SDL_RenderCopy(parts_->renderer, parts_->texture, nullptr, nullptr);
  SDL_RenderPresent(parts_->renderer);
}

}  // namespace machine
