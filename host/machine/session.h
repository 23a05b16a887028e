// Runs a script against the live machine, a step whenever the main loop turns.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "input.h"
#include "kernel.h"
#include "process_table.h"
#include "screen.h"
#include "script.h"

namespace machine {

struct session_context {
  screen& display;
  input& devices;
  process_table& processes;
  kernel& core;
  uint64_t owner;  // the window manager, whose frames pace the input
  std::string output_folder;
};

class session {
 public:
  session(script commands, session_context context);

  // Runs every command that can run now. Returns false once the session is over.
  bool step(clock::time_point now);
  // 0 when every command ran and held; 1 when one failed.
  int result() const { return result_; }

 private:
  enum class outcome { done, waiting, failed };

  outcome run(const command& current, clock::time_point now, std::string& why);
  outcome expect(const command& current, clock::time_point now, std::string& why);
  outcome pace(clock::time_point now, std::string& why);
  // True, with the reason, once the window manager has run no frame for too long; it notes every
  // frame it sees.
  bool stalled(clock::time_point now, uint64_t frames, std::string& why);
  void begin(clock::time_point now);
  // Whether the screen may be taken now: the window manager began a frame since the current
  // command began, or will not.
  bool between_frames(clock::time_point now) const;
  uint64_t owner_frames() const;
  // Where the rectangle of the command first differs from the snapshot; empty when it does not.
  std::string first_difference(const std::vector<uint32_t>& before, const command& current) const;
  bool fail(const command& current, const std::string& why);
  std::string output_path(const std::string& file) const;

  script script_;
  session_context context_;
  size_t next_ = 0;
  bool started_ = false;  // the current command has begun
  clock::time_point began_;
  uint64_t frames_at_start_ = 0;
  bool pacing_ = false;
  uint64_t frames_seen_ = 0;
  clock::time_point frame_seen_at_{};
  std::map<std::string, std::vector<uint32_t>> snapshots_;
  uint64_t messages_seen_ = 0;
  uint64_t input_mark_ = 0;  // messages routed before the last input line
  int result_ = 0;
};

}  // namespace machine
