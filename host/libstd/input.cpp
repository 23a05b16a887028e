// Pointer, keys, framebuffer and process ids, all read from the machine's status block.
#include <mutex>

#include "button_counts.h"
#include "hosted.h"
#include "platform/libstd.h"

namespace {

std::mutex keys_lock;
uint64_t keys_read;

// The pointer fields are read between two reads of the sequence word; each is an acquire load so
// that the closing read of the sequence cannot move before any of them.
template <typename T>
T load(const T* field) {
  return __atomic_load_n(field, __ATOMIC_ACQUIRE);
}

}  // namespace

// A process sees the keys struck after it started, not those from before it existed.
void hosted::begin_keys() {
  keys_read = __atomic_load_n(&self.status->key_written, __ATOMIC_ACQUIRE);
}

namespace {

// Runs read over the pointer's fields until it has read them between two equal, even values of the
// sequence word: a set of fields the machine wrote together.
template <typename Read>
void read_pointer(Read read) {
  const mlink::status_page& status = *hosted::self.status;
  for (;;) {
    const uint32_t before = __atomic_load_n(&status.mouse_sequence, __ATOMIC_ACQUIRE);
    read(status);
    if ((before & 1) == 0 && __atomic_load_n(&status.mouse_sequence, __ATOMIC_RELAXED) == before) {
      return;
    }
  }
}

}  // namespace

void std_mouse(wm_mouse_state* state) {
  uint16_t x, y, z;
  uint8_t buttons;
  read_pointer([&](const mlink::status_page& status) {
    x = load(&status.mouse_x);
    y = load(&status.mouse_y);
    z = load(&status.mouse_z);
    buttons = load(&status.mouse_buttons);
  });
  // Only the main thread's samples count: the window manager's frames, not its menu thread's polls.
  if (hosted::on_main_thread) {
    hosted::note_main_frame();
    __atomic_fetch_add(&hosted::self.mailbox->mouse_reads, 1, __ATOMIC_RELEASE);
  }
  hosted::note_pointer_read();
  *state = {};
  state->x = x;
  state->y = y;
  state->wheel = static_cast<int8_t>(z & 0xff);
  state->buttons = buttons;
}

// A thread that reads the buttons' history acts on clicks, so its sleeps end on them too.
void std_mouse_button_counts(std_button_counts* counts) {
  hosted::note_presses_read();
  read_pointer([&](const mlink::status_page& status) {
    for (int button = 0; button < 3; ++button) {
      counts->presses[button] = load(&status.button_presses[button]);
      counts->releases[button] = load(&status.button_releases[button]);
    }
  });
}

uint16_t std_keyboard() {
  const mlink::status_page& status = *hosted::self.status;
  hosted::note_presses_read();
  std::lock_guard hold(keys_lock);
  const uint64_t written = __atomic_load_n(&status.key_written, __ATOMIC_ACQUIRE);
  if (written - keys_read > mlink::key_ring_capacity)
    keys_read = written - mlink::key_ring_capacity;
  if (keys_read == written) return 0;
  return load(&status.keys[keys_read++ % mlink::key_ring_capacity]);
}

void std_framebuffer(std_framebuffer_record* record) {
  const mlink::status_page& status = *hosted::self.status;
  *record = {};
  record->base = reinterpret_cast<uint64_t>(hosted::self.framebuffer);
  record->width = static_cast<int16_t>(status.framebuffer_width);
  record->height = static_cast<int16_t>(status.framebuffer_height);
  record->pitch = status.framebuffer_pitch;
  record->pid = status.framebuffer_owner;
}

uint64_t std_pid() {
  return hosted::self.pid;
}

uint8_t std_pid_exist(uint64_t pid) {
  if (pid == 0 || pid >= mlink::pid_limit) return 0;
  const uint64_t word = load(&hosted::self.status->alive[pid / 64]);
  return (word >> (pid % 64)) & 1;
}
