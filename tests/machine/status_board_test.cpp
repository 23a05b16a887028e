/*
 * Tests the shared status block from the side of a reader, who holds nothing but the descriptor
 * the board hands out. The first test tries a table of routes to write through that descriptor and
 * expects each to fail. The others map the block read-only and watch it while the machine changes
 * it, either directly through the board or through the input devices built on top of it. Their
 * mappings stay open across the changes, so they see the live block and not a snapshot.
 */
#include "host/machine/status_board.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "host/machine/input.h"

namespace {

constexpr size_t block_bytes = mlink::status_pages * mlink::page_size;

// A descriptor of the block opened anew, as any holder of the handed-out one can open it.
int reopen(int fd, int flags) {
  // Opening the /proc link makes a new open file with its own access mode, so a read-only
  // descriptor does not by itself limit what comes back. The caller closes the result.
  return open(("/proc/self/fd/" + std::to_string(fd)).c_str(), flags | O_CLOEXEC);
}

bool maps_writable(int fd) {
  // The mapping has to be shared: a private writable one is allowed even on a read-only descriptor
  // and would prove nothing. Being granted the mapping already counts as a write, so no byte is
  // stored.
  void* at = mmap(nullptr, block_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (at == MAP_FAILED) return false;
  munmap(at, block_bytes);
  return true;
}

bool mprotects_writable(int fd) {
  // Mapping read-only first gets past a check made at mmap alone; the kernel must also refuse to
  // raise the protection afterwards.
  void* at = mmap(nullptr, block_bytes, PROT_READ, MAP_SHARED, fd, 0);
  if (at == MAP_FAILED) return false;
  const bool writable = mprotect(at, block_bytes, PROT_READ | PROT_WRITE) == 0;
  munmap(at, block_bytes);
  return writable;
}

// Every way a process holding the block's descriptor could get to write it. Each returns true
// when the write would reach the block.
struct Route {
  const char* what;
  bool (*writes)(int handed_out);
};

// In the routes that reopen, a failed open leaves the result false through the short circuit, so a
// refused open counts as a closed route. Each of them closes its own descriptor and leaves the
// handed-out one open for the next route.
const Route routes[] = {
    {"the handed-out descriptor, mapped writable", [](int fd) { return maps_writable(fd); }},
    {"the handed-out descriptor, mapped and then mprotect",
     [](int fd) { return mprotects_writable(fd); }},
    {"reopened for writing through /proc, mapped writable",
     [](int fd) {
       const int again = reopen(fd, O_RDWR);
       const bool writes = again >= 0 && maps_writable(again);
       if (again >= 0) close(again);
       return writes;
     }},
    {"reopened for writing through /proc, mapped and then mprotect",
     [](int fd) {
       const int again = reopen(fd, O_RDWR);
       const bool writes = again >= 0 && mprotects_writable(again);
       if (again >= 0) close(again);
       return writes;
     }},
    {"reopened for writing, written with pwrite",
     [](int fd) {
       const int again = reopen(fd, O_RDWR);
       const uint64_t zero = 0;
       // A short write would change the block as well, so any positive count is a success of the
       // route.
       const bool writes = again >= 0 && pwrite(again, &zero, sizeof zero, 0) > 0;
       if (again >= 0) close(again);
       return writes;
     }},
    {"reopened for writing, a hole punched",
     [](int fd) {
       const int again = reopen(fd, O_RDWR);
       // A punched hole reads back as zeros, so this would wipe the block without a write call.
       // Linux requires the keep-size flag together with the punch flag.
       const bool writes =
           again >= 0 && fallocate(again, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0,
                                   static_cast<off_t>(block_bytes)) == 0;
       if (again >= 0) close(again);
       return writes;
     }},
    {"reopened for writing, truncated",
     [](int fd) {
       const int again = reopen(fd, O_RDWR);
       // Cutting the file to nothing would take the pages away from under existing mappings, whose
       // next access would then fault.
       const bool writes = again >= 0 && ftruncate(again, 0) == 0;
       if (again >= 0) close(again);
       return writes;
     }},
    {"the seals taken off",
     [](int fd) {
       const int again = reopen(fd, O_RDWR);
       // Seals can be added but not removed, so the call asks for none and the route succeeds only
       // if the seal against future writes is then missing. Should reading the seals fail, its -1
       // has every bit set and counts as sealed.
       const bool writes = again >= 0 && fcntl(again, F_ADD_SEALS, 0) == 0 &&
                           (fcntl(again, F_GET_SEALS) & F_SEAL_FUTURE_WRITE) == 0;
       if (again >= 0) close(again);
       return writes;
     }},
};

TEST(StatusBoardTest, NoProcessCanWriteTheBlockByAnyRoute) {
  machine::status_board board;
  ASSERT_TRUE(board.create());
  for (const Route& route : routes) EXPECT_FALSE(route.writes(board.read_only_fd())) << route.what;
}

TEST(StatusBoardTest, TheMachineStillWritesItAndEveryReaderSeesIt) {
  machine::status_board board;
  ASSERT_TRUE(board.create());
  const auto* seen = static_cast<const mlink::status_page*>(
      mmap(nullptr, block_bytes, PROT_READ, MAP_SHARED, board.read_only_fd(), 0));
  ASSERT_NE(seen, MAP_FAILED);
  EXPECT_EQ(seen->magic, mlink::status_magic);
  board.set_alive(70, true);
  board.push_key(0x61);
  // Each word of the alive map holds 64 bits: 70 is 64 + 6, so it lands in word 1 as bit 6.
  EXPECT_EQ(__atomic_load_n(&seen->alive[1], __ATOMIC_ACQUIRE), uint64_t{1} << 6);
  // The count of written keys goes from 0 to 1, and the first key lies in slot 0.
  EXPECT_EQ(__atomic_load_n(&seen->key_written, __ATOMIC_ACQUIRE), 1u);
  EXPECT_EQ(seen->keys[0], 0x61);

  // A private copy may be written, as any private mapping; nobody else sees it.
  auto* copy = static_cast<mlink::status_page*>(
      mmap(nullptr, block_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, board.read_only_fd(), 0));
  ASSERT_NE(copy, MAP_FAILED);
  // The store makes the kernel copy the page for this mapping alone, so the shared view checked
  // next must still show bit 6.
  copy->alive[1] = 0;
  EXPECT_EQ(__atomic_load_n(&seen->alive[1], __ATOMIC_ACQUIRE), uint64_t{1} << 6);
  munmap(copy, block_bytes);
  munmap(const_cast<mlink::status_page*>(seen), block_bytes);
}

// Which wake words each kind of input changes: every change ends the sleeps of the threads that
// follow the pointer, and only clicks and keys those of the threads that wait for them alone.
constexpr i8042::Set1Key a_key{0, 0x1e};

struct InputCase {
  const char* what;
  std::function<void(machine::input&)> give;
  bool wakes_presses;
};

// The order matters. The second button is pressed with the left one still held, the release needs
// both down, and the case after it repeats the released state, which must not wake the readers of
// presses although the pointer's wake word still moves.
const InputCase input_cases[] = {
    {"a motion", [](machine::input& in) { in.move_by(5, -3); }, false},
    {"a long motion, in several packets", [](machine::input& in) { in.move_to(1000, 700); }, false},
    {"a wheel turn", [](machine::input& in) { in.wheel(1); }, false},
    {"a press", [](machine::input& in) { in.set_buttons(i8042::Ps2Mouse::button_left); }, true},
    {"a press of a second button",
     [](machine::input& in) {
       in.set_buttons(i8042::Ps2Mouse::button_left | i8042::Ps2Mouse::button_right);
     },
     true},
    {"a release", [](machine::input& in) { in.set_buttons(0); }, true},
    {"the buttons as they were", [](machine::input& in) { in.set_buttons(0); }, false},
    {"a key", [](machine::input& in) { in.key_press(a_key); }, true},
    {"its release", [](machine::input& in) { in.key_release(a_key); }, true},
};

TEST(StatusBoardTest, OnlyClicksAndKeysWakeTheirOwnReaders) {
  machine::status_board board;
  ASSERT_TRUE(board.create());
  const auto* seen = static_cast<const mlink::status_page*>(
      mmap(nullptr, block_bytes, PROT_READ, MAP_SHARED, board.read_only_fd(), 0));
  ASSERT_NE(seen, MAP_FAILED);
  // One device object serves all the cases, so its button state carries over from one to the next.
  machine::input devices(board, 1024, 768);
  // The cases run in order, each from the state the one before left.
  for (const InputCase& input : input_cases) {
    // Both words are compared with their values just before the input, for change and not for an
    // amount, since one input may be sent as several packets.
    const uint32_t pointer_before = __atomic_load_n(&seen->input_wake, __ATOMIC_ACQUIRE);
    const uint32_t presses_before = __atomic_load_n(&seen->press_wake, __ATOMIC_ACQUIRE);
    input.give(devices);
    EXPECT_NE(__atomic_load_n(&seen->input_wake, __ATOMIC_ACQUIRE), pointer_before) << input.what;
    // Comparing the change with the expected flag catches a needless wake as well as a missing
    // one.
    EXPECT_EQ(__atomic_load_n(&seen->press_wake, __ATOMIC_ACQUIRE) != presses_before,
              input.wakes_presses)
        << input.what;
  }
  munmap(const_cast<mlink::status_page*>(seen), block_bytes);
}

}  // namespace
