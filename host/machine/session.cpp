/*
 * Plays a parsed script against the running machine without blocking: each call of step carries on
 * from the command at next_ and returns as soon as one has to wait. Commands go either to run,
 * which acts on the devices, the screen or the processes, or to expect, which tests a condition
 * once per call until its deadline. An input line has a second phase in which pace holds the
 * script back until the window manager has run its frames. Waits are measured from the time and
 * frame count that begin stores, so begin must run before a command is first tried. A failure goes
 * through fail, which reports it and ends the session with result 1.
 */
#include "session.h"

#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

namespace machine {

namespace {

using std::chrono::milliseconds;

// After each input line the window manager gets two frames of its main loop to see the change on
// its own, so that a press and its release never fall into one frame. Its main thread samples the
// pointer once a frame, and nothing else counts those samples (see owner_frames). Pacing waits as
// long as the frames keep coming; only a window manager that runs no frame at all for this long
// fails the session, at the line that waits.
constexpr uint64_t frames_per_input = 2;
constexpr milliseconds longest_stall{30000};
// The window manager copies a frame to the framebuffer zone by zone, so a picture taken while it
// copies holds half of the frame. A screenshot or a snapshot waits for its next frame to begin,
// after the copy of the one in progress; a window manager that has gone, or runs no frame for
// this long, is taken as its screen stands.
constexpr milliseconds longest_picture_wait{1000};

// Decides which commands step paces and which move input_mark_. An input verb missing here would
// still reach the devices, but the next line would follow without a frame in between.
bool is_input(verb what) {
  switch (what) {
    case verb::move:
    case verb::press:
    case verb::release:
    case verb::key:
    case verb::keydown:
    case verb::keyup:
    case verb::wheel:
      return true;
    default:
      return false;
  }
}

// Sends a verb to expect instead of run. A new expectation has to be listed here too: run's
// default case reports done, so the check would otherwise pass without being made.
bool is_expectation(verb what) {
  switch (what) {
    case verb::expect_pixel:
    case verb::expect_same:
    case verb::expect_changed:
    case verb::expect_running:
    case verb::expect_gone:
    case verb::expect_message:
    case verb::expect_no_message:
      return true;
    default:
      return false;
  }
}

// Drops the top byte and pads to six digits, so 0xFF0000FF prints as 0x0000ff, the form in which
// scripts write colours.
std::string hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "0x%06x", value & 0xFFFFFF);
  return text;
}

}  // namespace

// The context holds references to the display, devices, process table and kernel, so those must
// outlive the session.
session::session(script commands, session_context context)
    : script_(std::move(commands)), context_(std::move(context)) {}

// The window manager's main loop samples the pointer once a turn, on its main thread; libstd counts
// the main thread's samples alone, so the menu thread's polls of the same call never advance it.
uint64_t session::owner_frames() const {
  // A window manager that has gone reads as 0 frames, the same as one that has not run any yet;
  // between_frames therefore looks the process up itself.
  process* owner = context_.processes.find(context_.owner);
  return owner ? __atomic_load_n(&owner->mailbox->mouse_reads, __ATOMIC_ACQUIRE) : 0;
}

std::string session::output_path(const std::string& file) const {
  // With the output folder "out", "a.png" becomes "out/a.png", while "/tmp/a.png" stays as it is.
  if (file.empty() || file[0] == '/' || context_.output_folder.empty()) return file;
  return context_.output_folder + "/" + file;
}

// Returns false so that step can pass the result straight on as the end of the session. The
// picture is taken at once, without between_frames, so it may show a frame half copied.
bool session::fail(const command& current, const std::string& why) {
  fprintf(stderr, "%s:%d: %s\n", script_.name.c_str(), current.line, why.c_str());
  const std::string shot = output_path("failure-line-" + std::to_string(current.line) + ".png");
  std::string error;
  // If the picture cannot be written, its error is dropped: the reason printed above is the one
  // that matters.
  if (context_.display.write_png(shot, error)) {
    fprintf(stderr, "%s:%d: the screen at the failure: %s\n", script_.name.c_str(), current.line,
            shot.c_str());
  }
  fprintf(stderr, "%s:%d: the window manager had run %llu frames; processes:", script_.name.c_str(),
          current.line, static_cast<unsigned long long>(owner_frames()));
  for (uint64_t pid : context_.processes.pids()) {
    fprintf(stderr, " %s (%llu)", context_.processes.find(pid)->program.c_str(),
            static_cast<unsigned long long>(pid));
  }
  fprintf(stderr, "\n");
  result_ = 1;
  return false;
}

// Runs once when a command is first tried and, for input, again once the input has gone in, so
// that frames run before that moment do not count towards pacing.
void session::begin(clock::time_point now) {
  started_ = true;
  began_ = now;
  frames_at_start_ = owner_frames();
}

session::outcome session::pace(clock::time_point now, std::string& why) {
  const uint64_t frames = owner_frames();
  if (frames - frames_at_start_ >= frames_per_input) return outcome::done;
  return stalled(now, frames, why) ? outcome::failed : outcome::waiting;
}

bool session::stalled(clock::time_point now, uint64_t frames, std::string& why) {
  if (frames != frames_seen_) {
    frames_seen_ = frames;
    frame_seen_at_ = now;
    return false;
  }
  // The stall counts from the later of the last new frame count noticed and the start of this
  // line, because frames are noted only while a line waits for them. If a new count was last seen
  // at 10 s and the line begins at 50 s, it fails at 80 s, not at 40 s.
  if (now - std::max(frame_seen_at_, began_) < longest_stall) return false;
  why = "the window manager ran no frame for " + std::to_string(longest_stall.count()) +
        " ms (it had run " + std::to_string(frames - frames_at_start_) + " since this line began)";
  return true;
}

// If the count was 41 when the command began, the picture is taken once it reads 42.
bool session::between_frames(clock::time_point now) const {
  return owner_frames() != frames_at_start_ || context_.processes.find(context_.owner) == nullptr ||
         now - began_ >= longest_picture_wait;
}

bool session::step(clock::time_point now) {
  while (next_ < script_.commands.size()) {
    const command& current = script_.commands[next_];
    // The input has already gone in by now, so this branch must come before run, or each turn of
    // the main loop would send it again. next_ still points at the input line, so a stall is
    // reported there.
    if (pacing_) {
      std::string why;
      const outcome paced = pace(now, why);
      if (paced == outcome::waiting) return true;
      if (paced == outcome::failed) return fail(current, why);
      pacing_ = false;
      started_ = false;
      ++next_;
      continue;
    }
    // Done only on the first try: a command that waits comes back here on later calls, and
    // restarting its clock would keep its deadline from ever arriving.
    if (!started_) begin(now);
    // Read before the command runs, so that a message routed while the input is being delivered
    // counts as coming after it.
    const uint64_t marked = context_.core.routed();
    std::string why;
    const outcome result =
        is_expectation(current.what) ? expect(current, now, why) : run(current, now, why);
    if (result == outcome::waiting) return true;
    if (result == outcome::failed) return fail(current, why.empty() ? "failed" : why);
    if (current.what == verb::quit) return false;
    if (is_input(current.what)) {
      // Pacing counts from the moment the input went in.
      input_mark_ = marked;
      pacing_ = true;
      begin(now);
      continue;
    }
    started_ = false;
    ++next_;
  }
  return false;
}

session::outcome session::run(const command& current, clock::time_point now, std::string& why) {
  input& devices = context_.devices;
  switch (current.what) {
    case verb::move:
      devices.move_to(static_cast<int>(current.numbers[0]), static_cast<int>(current.numbers[1]));
      return outcome::done;
    case verb::press:
      // The buttons form a mask: press adds its bit and release clears it, so other buttons held
      // down stay down.
      devices.set_buttons(devices.buttons() | current.button);
      return outcome::done;
    case verb::release:
      devices.set_buttons(devices.buttons() & ~current.button);
      return outcome::done;
    // Both strokes go in together and pacing follows the pair; keydown and keyup are paced
    // separately, for a key that must stay down across frames.
    case verb::key:
      devices.key_press(current.key);
      devices.key_release(current.key);
      return outcome::done;
    case verb::keydown:
      devices.key_press(current.key);
      return outcome::done;
    case verb::keyup:
      devices.key_release(current.key);
      return outcome::done;
    case verb::wheel:
      devices.wheel(static_cast<int>(current.numbers[0]));
      return outcome::done;
    case verb::wait_ms:
      return now - began_ >= milliseconds(current.numbers[0]) ? outcome::done : outcome::waiting;
    case verb::wait_frames: {
      const uint64_t wanted = static_cast<uint64_t>(current.numbers[0]);
      const uint64_t frames = owner_frames();
      // With 120 frames at the start, "wait 5 frames" ends at 125. The wait has no limit of its
      // own: it goes on as long as new frames keep arriving within the stall limit.
      if (frames - frames_at_start_ >= wanted) return outcome::done;
      return stalled(now, frames, why) ? outcome::failed : outcome::waiting;
    }
    case verb::screenshot: {
      if (!between_frames(now)) return outcome::waiting;
      std::string error;
      const std::string path = output_path(current.text);
      if (!context_.display.write_png(path, error)) {
        why = error;
        return outcome::failed;
      }
      printf("screenshot: %s\n", path.c_str());
      // Flushed so that the line appears at once even when stdout is a pipe or a file.
      fflush(stdout);
      return outcome::done;
    }
    case verb::snapshot:
      if (!between_frames(now)) return outcome::waiting;
      // A name used again replaces the earlier snapshot. The copy has no row slack, which is why
      // first_difference indexes it by width and not by pitch.
      snapshots_[current.text] = context_.display.copy();
      return outcome::done;
    // Starting a program is not input, so no pacing follows; a script that depends on what the
    // program does needs a wait or an expect next.
    case verb::exec: {
      std::string error;
      if (context_.processes.start(current.text, {}, error) == nullptr) {
        why = error;
        return outcome::failed;
      }
      return outcome::done;
    }
    case verb::kill: {
      // The signal is only sent here, so the process may still be in the table when the next line
      // runs; "expect gone" waits for it to leave.
      process* victim = context_.processes.newest(current.text);
      if (victim == nullptr) {
        why = "no process runs " + current.text;
        return outcome::failed;
      }
      // Killed the way a crash would end it; the machine notices through the pidfd.
      syscall(SYS_pidfd_send_signal, victim->pidfd, SIGKILL, nullptr, 0);
      return outcome::done;
    }
    default:
      return outcome::done;
  }
}

std::string session::first_difference(const std::vector<uint32_t>& before,
                                      const command& current) const {
  const screen& display = context_.display;
  const int64_t x0 = std::max<int64_t>(current.numbers[0], 0);
  const int64_t y0 = std::max<int64_t>(current.numbers[1], 0);
  // The ends are exclusive and clipped to the screen: on a screen 800 wide, X 790 with W 20
  // compares columns 790 to 799.
  const int64_t x1 = std::min<int64_t>(current.numbers[0] + current.numbers[2], display.width());
  const int64_t y1 = std::min<int64_t>(current.numbers[1] + current.numbers[3], display.height());
  for (int64_t y = y0; y < y1; ++y) {
    for (int64_t x = x0; x < x1; ++x) {
      const uint32_t was = before[size_t(y) * display.width() + size_t(x)] & 0xFFFFFF;
      const uint32_t is = display.pixel(int(x), int(y)) & 0xFFFFFF;
      if (was != is) {
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + hex(is) +
               ", was " + hex(was);
      }
    }
  }
  return {};
}

// Makes one attempt per call. The reason is filled in even when the condition holds or may still
// come true, since step uses it only on failure.
session::outcome session::expect(const command& current, clock::time_point now, std::string& why) {
  bool holds = false;
  const screen& display = context_.display;
  switch (current.what) {
    case verb::expect_pixel: {
      const int x = static_cast<int>(current.numbers[0]);
      const int y = static_cast<int>(current.numbers[1]);
      const uint32_t found = display.pixel(x, y) & 0xFFFFFF;
      holds = found == static_cast<uint32_t>(current.numbers[2]);
      why = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + hex(found) +
            ", not " + hex(static_cast<uint32_t>(current.numbers[2]));
      break;
    }
    case verb::expect_same:
    case verb::expect_changed: {
      auto found = snapshots_.find(current.text);
      // Fails without waiting, because no later command can take the snapshot while this one is
      // pending.
      if (found == snapshots_.end()) {
        why = "no snapshot named " + current.text;
        return outcome::failed;
      }
      const std::string difference = first_difference(found->second, current);
      if (current.what == verb::expect_same) {
        holds = difference.empty();
        why = difference + " in " + current.text;
      } else {
        holds = !difference.empty();
        why = "the rectangle is as it was in " + current.text;
      }
      break;
    }
    case verb::expect_no_message: {
      const auto& log = context_.core.log();
      // The log is treated as the tail of all routed messages. With 500 routed and 256 in the log,
      // the first one kept is number 244, and message 300 is log[56]. Starting no lower than that
      // keeps the index from wrapping below zero.
      const uint64_t first_kept = context_.core.routed() - log.size();
      holds = true;
      for (uint64_t index = std::max(input_mark_, first_kept); index < context_.core.routed();
           ++index) {
        const routed_message& entry = log[index - first_kept];
        if (entry.to_program == current.text && entry.bytes[0] == current.numbers[0]) {
          holds = false;
          why = "a message of type " + std::to_string(current.numbers[0]) + " went to " +
                current.text;
        }
      }
      // Nothing to wait for: what was routed stays routed.
      return holds ? outcome::done : outcome::failed;
    }
    case verb::expect_running:
    case verb::expect_gone: {
      const bool running = context_.processes.newest(current.text) != nullptr;
      // For "expect gone", a program that is not running gives false == false, so the check holds.
      holds = running == (current.what == verb::expect_running);
      why = running ? current.text + " still runs" : "no process runs " + current.text;
      break;
    }
    case verb::expect_message: {
      const auto& log = context_.core.log();
      const uint64_t first_kept = context_.core.routed() - log.size();
      // The search resumes after the last match, not after the last input line, so a message that
      // arrived before the latest input can still match.
      for (uint64_t index = std::max(messages_seen_, first_kept);
           !holds && index < context_.core.routed(); ++index) {
        const routed_message& entry = log[index - first_kept];
        bool same = entry.to_program == current.text && entry.bytes[0] == current.numbers[0];
        for (size_t i = 1; same && i < current.numbers.size(); ++i) {
          same = entry.bytes[i] == current.numbers[i];
        }
        if (same) {
          holds = true;
          // A match also uses up the messages before it: after matching number 9, number 7 can no
          // longer be found, so expectations must follow the order of routing. Without a match the
          // mark stays, and the next call searches the same messages again.
          messages_seen_ = index + 1;
        }
      }
      why = "no such message was routed to " + current.text;
      break;
    }
    default:
      break;
  }
  // Tested before the deadline, so a condition that holds on the last look passes, and "within 0
  // ms" still gets one look.
  if (holds) return outcome::done;
  return now - began_ >= milliseconds(current.within_ms) ? outcome::failed : outcome::waiting;
}

}  // namespace machine
