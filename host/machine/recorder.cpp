/*
 * Turns input events into script lines with waits between them. A motion is held back, and later
 * positions replace it until its interval is over or another event comes. The other events write
 * the held motion first, so the pointer is in place before a click. Once the script is finished,
 * further lines are dropped.
 */
#include "recorder.h"

namespace machine {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

recorder::recorder(std::ostream& out, clock::time_point start, int width, int height)
    : out_(out), last_(start) {
  out_ << "# Recorded with machine --record on a " << width << "x" << height
       << " screen; replay it with\n# machine --size " << width << "x" << height
       << " --headless --script FILE\n";
  out_.flush();
}

void recorder::line(const std::string& text, clock::time_point at) {
  if (finished_) return;
  if (at > last_) {
    const auto waited = duration_cast<milliseconds>(at - last_).count();
    if (waited > 0) {
      out_ << "wait " << waited << " ms\n";
      // Moves on by the milliseconds written, not to the event's time, so lost fractions do not
      // pile up: events at 1.6 and 3.2 ms give waits of 1 and 2 ms.
      last_ += milliseconds(waited);
    }
  }
  out_ << text << "\n";
  // A session often ends with the machine killed: every line is on disk as soon as it is known.
  out_.flush();
}

void recorder::flush_motion() {
  if (!pending_) return;
  const motion m = *pending_;
  pending_.reset();
  line("move " + std::to_string(m.x) + " " + std::to_string(m.y), m.at);
}

void recorder::move(int x, int y, clock::time_point now) {
  if (pending_ && now - pending_->at < motion_interval) {
    // The time stays that of the first position, or steady motion would be put off for ever. Of
    // moves at 0, 10 and 20 ms, the second replaces the first and the third writes it out.
    pending_->x = x;
    pending_->y = y;
    return;
  }
  flush_motion();
  pending_ = motion{x, y, now};
}

void recorder::tick(clock::time_point now) {
  if (pending_ && now - pending_->at >= motion_interval) flush_motion();
}

void recorder::button(const char* name, bool down, clock::time_point now) {
  flush_motion();
  line(std::string(down ? "press " : "release ") + name, now);
}

void recorder::wheel(int steps, clock::time_point now) {
  if (steps == 0) return;
  flush_motion();
  line("wheel " + std::to_string(steps), now);
}

void recorder::key(const std::string& name, bool down, clock::time_point now) {
  flush_motion();
  line((down ? "keydown " : "keyup ") + name, now);
}

void recorder::screenshot(const std::string& file, clock::time_point now) {
  flush_motion();
  line("screenshot " + file, now);
}

void recorder::started(const std::string& command, bool by_a_program, clock::time_point now) {
  flush_motion();
  // A program's arguments may hold any byte; none of them may end the line and start another.
  std::string shown = command;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  if (!by_a_program) {
    line("exec " + shown, now);
    return;
  }
  const std::string program = shown.substr(0, shown.find(' '));
  // Without a blank the search gives npos, and the whole text is the program's name.
  line("# started by a program: " + shown + "\nexpect running " + program, now);
}

void recorder::finish(clock::time_point now) {
  flush_motion();
  line("quit", now);
  finished_ = true;
}

}  // namespace machine
