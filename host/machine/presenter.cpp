/*
 * Decides in each turn of the loop whether the window is due a new picture, by comparing the two
 * counts with those seen last, and leaves the flags and times from which the wait before the next
 * turn is worked out.
 */
#include "presenter.h"

namespace machine {

presentation presenter::turn(const screen& shown, clock::time_point now, uint64_t frames_drawn,
                             uint64_t input_changes, bool redraw_asked) {
  const bool new_input = !started_ || input_changes != input_seen_;
  const bool new_frame = !started_ || frames_drawn != frames_seen_;
  if (new_frame) looking_ = true;
  if (new_input) {
    last_input_ = now;
    // A frame counted in the same turn may have begun before the input arrived.
    answered_ = false;
  } else if (new_frame) {
    answered_ = true;
  }
  started_ = true;
  input_seen_ = input_changes;
  frames_seen_ = frames_drawn;
  redraw_ = redraw_ || redraw_asked;
  // Too early for a look, both flags stay set, so a later turn takes it up.
  if ((!looking_ && !redraw_) || now - last_present_ < refresh_interval) return {};
  looking_ = false;
  presentation result{false, redraw_, changes_.take(shown)};
  result.show = result.whole || !result.bands.empty();
  redraw_ = false;
  // A look that found no change does not delay the next frame.
  if (result.show) last_present_ = now;
  return result;
}

clock::duration presenter::wait(clock::time_point now) const {
  if (looking_ || redraw_) {
    // With a presentation at 0 ms and a frame seen at 5 ms, 11.667 ms are left.
    const clock::duration left = last_present_ + refresh_interval - now;
    return left > clock::duration::zero() ? left : clock::duration::zero();
  }
  const clock::duration since_input = now - last_input_;
  if (!answered_ && since_input < prompt_for) return prompt_look;
  if (since_input < eager_after_input) return eager_look;
  return refresh_interval;
}

}  // namespace machine
