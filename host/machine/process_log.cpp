/*
 * Keeps a budget of log lines for each pid and holds back what goes beyond it. A write first earns
 * back lines for the time passed, then either counts its line as left out or spends one and prints
 * it, after a note of those left out before.
 */
#include "process_log.h"

namespace machine {

std::string printable(const std::string& text, size_t longest) {
  std::string shown;
  for (char c : text) {
    if (shown.size() == longest) return shown + "...";
    shown += c >= 0x20 && c < 0x7f ? c : '?';
  }
  return shown;
}

void process_log::report_suppressed(uint64_t pid, const std::string& program, budget& account) {
  if (account.suppressed == 0) return;
  fprintf(out_, "machine: %llu more lines about %s (pid %llu) suppressed\n",
          static_cast<unsigned long long>(account.suppressed),
          printable(program, longest_text).c_str(), static_cast<unsigned long long>(pid));
  account.suppressed = 0;
}

void process_log::write(uint64_t pid, const std::string& program, clock::time_point now,
                        const std::string& text) {
  auto [found, fresh] = budgets_.try_emplace(pid, budget{burst, now, 0});
  budget& account = found->second;
  if (!fresh && account.lines < burst) {
    const uint64_t gained = static_cast<uint64_t>((now - account.refilled) / refill);
    if (gained > 0) {
      account.lines = account.lines + gained < burst ? account.lines + gained : burst;
      // Moves on by whole seconds only, so a part of a second still counts: 2.7 s after the mark,
      // 2 lines are gained and 0.7 s is kept.
      account.refilled += gained * refill;
    }
  }
  if (account.lines == 0) {
    ++account.suppressed;
    return;
  }
  // A full budget gains nothing by waiting, so the time towards the next line starts here.
  if (account.lines == burst) account.refilled = now;
  --account.lines;
  report_suppressed(pid, program, account);
  fprintf(out_, "machine: %s (pid %llu) %s\n", printable(program, longest_text).c_str(),
          static_cast<unsigned long long>(pid), printable(text, longest_text).c_str());
}

void process_log::forget(uint64_t pid, const std::string& program) {
  auto found = budgets_.find(pid);
  if (found == budgets_.end()) return;
  report_suppressed(pid, program, found->second);
  budgets_.erase(found);
}

}  // namespace machine
