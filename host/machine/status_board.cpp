#include "status_board.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/futex.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "fds.h"

namespace machine {

namespace {

template <typename T>
void store(T* field, T value) {
  __atomic_store_n(field, value, __ATOMIC_RELAXED);
}

// The block is shared between processes, so the wake is not a private one.
void wake_all(uint32_t* word) {
  __atomic_fetch_add(word, 1, __ATOMIC_RELEASE);
  syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// The block's memfd, written only through the mapping the machine makes here. Once that mapping
// exists, the future-write seal refuses every new writable shared mapping, write and hole punch,
// through any descriptor of the file, however it was reopened; the final seal keeps anyone from
// taking it off. The mapping made before the seal stays writable: it is the machine's alone.
int make_sealed_block(size_t bytes, void*& mapping) {
  const int fd = memfd_create("status", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  void* address = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
    address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (address == MAP_FAILED ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_FUTURE_WRITE | F_SEAL_SEAL) !=
          0) {
    if (address != MAP_FAILED) munmap(address, bytes);
    close(fd);
    return -1;
  }
  mapping = address;
  return fd;
}

}  // namespace

bool status_board::create() {
  const size_t bytes = mlink::status_pages * mlink::page_size;
  void* mapping = nullptr;
  const int fd = make_sealed_block(bytes, mapping);
  if (fd < 0) return false;
  page_ = static_cast<mlink::status_page*>(mapping);
  // Handed out opened anew with O_RDONLY, so that even mprotect on a mapping made through the
  // process's own descriptor has no write access to grant; the seals cover every other route.
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  read_only_fd_ = lift_fd(open(path, O_RDONLY | O_CLOEXEC));
  close(fd);
  if (read_only_fd_ < 0) return false;
  page_->magic = mlink::status_magic;
  return true;
}
void status_board::set_framebuffer(uint64_t width, uint64_t height, uint64_t pitch,
                                   uint64_t owner) {
  page_->framebuffer_width = width;
  page_->framebuffer_height = height;
  page_->framebuffer_pitch = pitch;
  store(&page_->framebuffer_owner, owner);
}

void status_board::note_activity() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t until = static_cast<uint64_t>(now.tv_sec) * 1000000000 +
                         static_cast<uint64_t>(now.tv_nsec) + lively_nanoseconds;
  if (until > page_->lively_until) __atomic_store_n(&page_->lively_until, until, __ATOMIC_RELEASE);
}

void status_board::set_alive(uint64_t pid, bool alive) {
  if (pid == 0 || pid >= mlink::pid_limit) return;
  note_activity();
  const uint64_t bit = uint64_t{1} << (pid % 64);
  if (alive) {
    __atomic_fetch_or(&page_->alive[pid / 64], bit, __ATOMIC_RELEASE);
  } else {
    __atomic_fetch_and(&page_->alive[pid / 64], ~bit, __ATOMIC_RELEASE);
  }
}

void status_board::publish_pointer(const kernel_interface& record) {
  const uint32_t sequence = page_->mouse_sequence;
  const auto changed = static_cast<uint8_t>(page_->mouse_buttons ^ record.pointer_buttons);
  __atomic_store_n(&page_->mouse_sequence, sequence + 1, __ATOMIC_RELAXED);
  for (int button = 0; button < 3; ++button) {
    if ((changed & (1 << button)) == 0) continue;
    uint32_t* count = record.pointer_buttons & (1 << button) ? &page_->button_presses[button]
                                                             : &page_->button_releases[button];
    __atomic_store_n(count, *count + 1, __ATOMIC_RELEASE);
    pressed_ = true;
  }
  // Release stores: a reader that sees any new field also sees the odd sequence before it, and
  // retries.
  __atomic_store_n(&page_->mouse_x, record.pointer_x, __ATOMIC_RELEASE);
  __atomic_store_n(&page_->mouse_y, record.pointer_y, __ATOMIC_RELEASE);
  __atomic_store_n(&page_->mouse_z, record.pointer_z, __ATOMIC_RELEASE);
  __atomic_store_n(&page_->mouse_buttons, record.pointer_buttons, __ATOMIC_RELEASE);
  __atomic_store_n(&page_->mouse_sequence, sequence + 2, __ATOMIC_RELEASE);
}

void status_board::push_key(uint16_t code) {
  const uint64_t written = page_->key_written;
  store(&page_->keys[written % mlink::key_ring_capacity], code);
  __atomic_store_n(&page_->key_written, written + 1, __ATOMIC_RELEASE);
  pressed_ = true;
}

// The order matters to how soon the pointer is on the screen. As measured on the virtual machines
// this runs on, the scheduler puts the first thread a wake ends on the waker's processor, which is
// running; a second one woken right after goes to an idle processor, and an idle virtual processor
// may take milliseconds to come back. So the threads that follow the pointer (the window manager's
// main thread) are woken first, and a motion wakes nobody else.
void status_board::wake_input_readers() {
  note_activity();
  wake_all(&page_->input_wake);
  if (pressed_) wake_all(&page_->press_wake);
  pressed_ = false;
}

void status_board::wake_process(uint64_t pid) {
  const uint32_t slot = mlink::wake_slot(pid);
  if (marked_.test(slot)) return;
  marked_.set(slot);
  marked_slots_.push_back(slot);
}

void status_board::deliver_wakes() {
  if (marked_slots_.empty()) return;
  note_activity();
  for (const uint32_t slot : marked_slots_) wake_all(&page_->message_wake[slot]);
  marked_slots_.clear();
  marked_.reset();
}

}  // namespace machine
