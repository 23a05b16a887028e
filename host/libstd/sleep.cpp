// sleep: a sleep of n units lasts until the n-th tick of the library's clock from now (ticks.h):
// sixty a second while the machine is lively, four a second once it has been idle for a while. It
// ends early when something arrives that the thread would act on: a message or a peer's wake for
// the process, and, for a thread that reads the pointer, any input; for one that reads only the
// buttons' history or the keys, a click or a key. The machine signals these by changing a wake
// word of the status block and waking its waiters, so a loop that sleeps one unit a turn costs
// four turns a second when nothing happens, yet sees input at once.
#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "hosted.h"
#include "platform/libstd.h"
#include "ticks.h"

namespace {

// The framebuffer's owner keeps its ticks half a tick after everyone else's: a client that draws
// on its tick has finished when the window manager looks, so that every picture of an animation
// is composed, one tick after the other, instead of racing the window manager for the same tick.
constexpr uint64_t owner_lag = hosted::nanoseconds_per_tick / 2;

// Which input this thread acts on, and so which wake word its sleeps wait on besides its
// messages: a thread that follows the pointer is woken by every change; one that takes only
// clicks and keys is not woken by a motion.
enum class input_interest { none, presses, pointer };
thread_local input_interest reads = input_interest::none;

// What this thread has seen of the wake words when its last sleep ended: anything newer arrived
// since, and the next sleep returns at once so that the caller looks at it. seen_input is of the
// input word the thread waits on: one that begins to follow the pointer ends one sleep early.
thread_local uint32_t seen_input = 0;
thread_local uint32_t seen_messages = 0;

// Whether the main thread slept since its previous frame began.
bool main_paused = true;

uint64_t now_nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * hosted::nanoseconds_per_second +
         static_cast<uint64_t>(now.tv_nsec);
}

uint32_t load(const uint32_t* word) {
  return __atomic_load_n(word, __ATOMIC_ACQUIRE);
}

// Waits until the deadline (CLOCK_MONOTONIC) or until one of the words no longer holds its value;
// true in the second case. The words live in memory shared between processes, so the wait is not
// a private one.
bool wait_for_change(const uint32_t* input, uint32_t input_value, const uint32_t* messages,
                     uint32_t messages_value, uint64_t deadline) {
  futex_waitv waiters[2] = {};
  unsigned count = 0;
  waiters[count++] = {messages_value, reinterpret_cast<uint64_t>(messages), FUTEX_32, 0};
  if (input != nullptr) {
    waiters[count++] = {input_value, reinterpret_cast<uint64_t>(input), FUTEX_32, 0};
  }
  const timespec until{static_cast<time_t>(deadline / hosted::nanoseconds_per_second),
                       static_cast<long>(deadline % hosted::nanoseconds_per_second)};
  for (;;) {
    const long result = syscall(SYS_futex_waitv, waiters, count, 0, &until, CLOCK_MONOTONIC);
    if (result >= 0 || errno == EAGAIN) return true;
    if (errno == ETIMEDOUT) return false;
    if (errno == EINTR) continue;
    // Without the vectored wait (an old kernel), the tick alone ends the sleep.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    return false;
  }
}

}  // namespace

void hosted::note_pointer_read() {
  reads = input_interest::pointer;
}

void hosted::note_presses_read() {
  if (reads == input_interest::none) reads = input_interest::presses;
}

void hosted::note_main_frame() {
  // A frame that went on without a pause is one after a frame that composed: the window manager
  // pauses only when a frame had nothing to draw. The machine presents the screen after these.
  if (!main_paused) __atomic_fetch_add(&self.mailbox->frames_unpaused, 1, __ATOMIC_RELEASE);
  main_paused = false;
}

void libstd::sleep(uint64_t units) {
  if (hosted::on_main_thread) main_paused = true;
  if (units == 0) return;
  const mlink::status_page& status = *hosted::self.status;
  const uint32_t* input = reads == input_interest::pointer   ? &status.input_wake
                          : reads == input_interest::presses ? &status.press_wake
                                                             : nullptr;
  const uint32_t* messages = &status.message_wake[mlink::wake_slot(hosted::self.pid)];
  const uint32_t input_now = input ? load(input) : seen_input;
  const uint32_t messages_now = load(messages);
  if (input_now == seen_input && messages_now == seen_messages) {
    const uint64_t lag =
        __atomic_load_n(&status.framebuffer_owner, __ATOMIC_RELAXED) == hosted::self.pid ? owner_lag
                                                                                         : 0;
    // The clock's times as this thread's ticks see them: the owner's fall `lag` later.
    const auto shifted = [lag](uint64_t time) { return time > lag ? time - lag : 0; };
    uint64_t from = shifted(now_nanoseconds());
    uint64_t left = units;
    for (;;) {
      const uint64_t lively_until =
          shifted(__atomic_load_n(&status.lively_until, __ATOMIC_ACQUIRE));
      const uint64_t ends = hosted::tick_deadline(from, left, lively_until);
      // The machine may stay lively past the moment it names now, without waking anyone: a sleep
      // that would end after that moment looks again when it comes.
      const uint64_t look = ends > lively_until && lively_until > from ? lively_until : ends;
      if (wait_for_change(input, input_now, messages, messages_now,
                          look > hosted::never - lag ? hosted::never : look + lag)) {
        break;
      }
      const uint64_t now = shifted(now_nanoseconds());
      if (now >= ends) break;
      const uint64_t passed = hosted::ticks_between(from, now, lively_until);
      if (passed >= left) break;
      left -= passed;
      from = now;
    }
  }
  if (input) seen_input = load(input);
  seen_messages = load(messages);
}
