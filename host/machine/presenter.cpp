#include "presenter.h"

namespace machine {

presentation presenter::turn(const screen& shown, clock::time_point now, uint64_t frames_drawn,
                             uint64_t input_changes, bool redraw_asked) {
  if (!started_ || input_changes != input_seen_) last_input_ = now;
  if (!started_ || frames_drawn != frames_seen_) looking_ = true;
  started_ = true;
  input_seen_ = input_changes;
  frames_seen_ = frames_drawn;
  redraw_ = redraw_ || redraw_asked;
  if ((!looking_ && !redraw_) || now - last_present_ < refresh_interval) return {};
  looking_ = false;
  presentation result{false, changes_.take(shown)};
  result.show = redraw_ || !result.bands.empty();
  redraw_ = false;
  if (result.show) last_present_ = now;
  return result;
}

int presenter::wait_ms(clock::time_point now) const {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  if (looking_ || redraw_) {
    const auto left = last_present_ + refresh_interval - now;
    if (left <= clock::duration::zero()) return 0;
    return static_cast<int>(
        duration_cast<milliseconds>(left + milliseconds(1) - clock::duration(1)).count());
  }
  if (now - last_input_ < eager_after_input) return 1;
  return static_cast<int>(duration_cast<milliseconds>(refresh_interval).count()) + 1;
}

}  // namespace machine
