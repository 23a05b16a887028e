// Hostile clients on the fake platform: each one a process of its own whose windows are the objects
// it owns. They act between frames and, through the platform's hook, in the middle of frames. One
// that ends is followed by a new process with a new seed, as programs keep being started.
#pragma once

#include <memory>
#include <random>
#include <vector>

#include "hostile.h"
#include "world.h"

namespace robust {

class FakeHostileEnv {
 public:
  explicit FakeHostileEnv(uint64_t pid) : pid_(pid) { p().live_pids.insert(pid); }

  void request(int16_t x, int16_t y, uint16_t width, uint16_t height, uint8_t kind) {
    p().request_window(pid_, x, y, width, height, kind);
  }

  std::vector<HostileWindow> windows() {
    std::vector<HostileWindow> list;
    for (uint64_t slot = 0; slot < wm_object_capacity; ++slot) {
      const wm_object_entry& entry = wm->object_table[slot];
      if (entry.descriptor != nullptr && entry.pid == pid_) {
        list.push_back(
            {entry.descriptor, uint64_t(uint16_t(entry.width)) * uint16_t(entry.height)});
      }
    }
    return list;
  }

  // A process that ends sends nothing more.
  void end() {
    p().live_pids.erase(pid_);
    std::erase_if(p().incoming, [this](const fake::Message& m) { return m.pid == pid_; });
  }

 private:
  uint64_t pid_;
};

class Crowd {
 public:
  struct Member {
    uint64_t seed;
    FakeHostileEnv env;
    Hostile hostile;
  };

  // count hostile processes from pid first_pid on; seed decides everything they do.
  Crowd(uint64_t first_pid, int count, uint64_t seed) : rng_(seed), next_pid_(first_pid) {
    for (int i = 0; i < count; ++i) spawn();
  }

  // Acts in the middle of frames, at about one library call in mid_frame_odds.
  void act_mid_frame(uint32_t mid_frame_odds) {
    p().on_call = [this, mid_frame_odds] {
      if (rng_() % mid_frame_odds != 0) return;
      Member& member = pick();
      member.hostile.act(member.env);
    };
  }

  // Between two frames: every member acts a few times (or, with odds above 1, only once in that
  // many frames), and the ended ones are replaced.
  void act(uint32_t odds = 1) {
    for (auto& member : members_) {
      const int times = rng_() % odds == 0 ? static_cast<int>(rng_() % 4) : 0;
      for (int i = 0; i < times; ++i) member->hostile.act(member->env);
    }
    for (auto& member : members_) {
      if (member->hostile.ended()) member = make();
    }
  }

  const std::vector<uint64_t>& seeds() const { return seeds_; }
  uint64_t processes() const { return seeds_.size(); }

 private:
  Member& pick() { return *members_[rng_() % members_.size()]; }

  std::unique_ptr<Member> make() {
    const uint64_t seed = rng_();
    seeds_.push_back(seed);
    return std::make_unique<Member>(Member{seed, FakeHostileEnv(next_pid_++), Hostile(seed)});
  }
  void spawn() { members_.push_back(make()); }

  std::mt19937_64 rng_;
  uint64_t next_pid_;
  std::vector<std::unique_ptr<Member>> members_;
  std::vector<uint64_t> seeds_;
};

}  // namespace robust
