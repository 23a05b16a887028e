// A client may draw into its pixels while they are composed. Each kernel must compose a pixel from
// the one value it read of it: a kernel that tests a run of pixels for opacity and then copies them
// with a second read would copy raw whatever the client wrote in between.
//
// The client is played by a page that changes after every instruction that reads it: the page is
// kept inaccessible, a read faults, the fault handler opens the page and single-steps the reading
// instruction, and the trap after it writes the next picture and closes the page again. The first
// picture is opaque, every later one translucent, so a kernel that classifies a run from one read
// and copies it from another leaves translucent pixels in the back buffer unblended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ucontext.h>

#include <cstring>
#include <vector>

#include "platform/libcolor.h"
#include "wm/pixel_rows.h"

namespace {

constexpr uint64_t page_bytes = 4096;
constexpr uint64_t page_pixels = page_bytes / 4;
constexpr uint32_t below = 0xff102030;
constexpr uint64_t trap_flag = 0x100;

uint32_t picture(uint32_t generation) {
  const uint32_t colour = (generation * 0x0a0b0cu + 0x123456u) & 0xffffffu;
  return (generation == 0 ? 0xff000000u : 0x80000000u) | colour;
}

// The state the signal handlers share with the test.
uint32_t* volatile client_page = nullptr;
volatile uint32_t generation = 0;

bool in_page(const void* address) {
  const auto* byte = static_cast<const char*>(address);
  const auto* start = reinterpret_cast<const char*>(client_page);
  return start != nullptr && byte >= start && byte < start + page_bytes;
}

void on_fault(int, siginfo_t* info, void* context) {
  if (!in_page(info->si_addr)) {
    signal(SIGSEGV, SIG_DFL);
    return;
  }
  mprotect(client_page, page_bytes, PROT_READ | PROT_WRITE);
  static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EFL] |= trap_flag;
}

void on_trap(int, siginfo_t*, void* context) {
  static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EFL] &= ~trap_flag;
  generation = generation + 1;
  const uint32_t next = picture(generation);
  for (uint64_t i = 0; i < page_pixels; ++i) client_page[i] = next;
  mprotect(client_page, page_bytes, PROT_NONE);
}

// The page and the handlers for the life of one test.
class ChangingPage {
 public:
  ChangingPage() {
    void* page =
        mmap(nullptr, page_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(page, MAP_FAILED);
    struct sigaction action {};
    action.sa_flags = SA_SIGINFO;
    action.sa_sigaction = on_fault;
    sigaction(SIGSEGV, &action, &old_fault_);
    action.sa_sigaction = on_trap;
    sigaction(SIGTRAP, &action, &old_trap_);
    client_page = static_cast<uint32_t*>(page);
  }
  ~ChangingPage() {
    mprotect(client_page, page_bytes, PROT_READ | PROT_WRITE);
    munmap(client_page, page_bytes);
    client_page = nullptr;
    sigaction(SIGSEGV, &old_fault_, nullptr);
    sigaction(SIGTRAP, &old_trap_, nullptr);
  }
  ChangingPage(const ChangingPage&) = delete;
  ChangingPage& operator=(const ChangingPage&) = delete;

  // Shows the opaque picture and starts changing it at the next read.
  uint32_t* arm() {
    generation = 0;
    for (uint64_t i = 0; i < page_pixels; ++i) client_page[i] = picture(0);
    mprotect(client_page, page_bytes, PROT_NONE);
    return client_page;
  }
  // Stops the changes; returns how many pictures were shown.
  uint32_t disarm() {
    mprotect(client_page, page_bytes, PROT_READ | PROT_WRITE);
    return generation + 1;
  }

 private:
  struct sigaction old_fault_ {};
  struct sigaction old_trap_ {};
};

std::vector<wm_pixel_rows_kernels> kernels() {
  wm_pixel_rows_kernels list[wm_pixel_rows_kernel_capacity];
  const uint64_t count = wm_pixel_rows_kernels_available(list);
  return {list, list + count};
}

// Whether a back-buffer pixel is what composing one of the pictures gives: the opaque one copied,
// or a translucent one blended over what was below.
bool composed_from_one_picture(uint32_t pixel, uint32_t pictures) {
  if (pixel == picture(0)) return true;
  for (uint32_t g = 1; g < pictures; ++g) {
    if (pixel == lib_color_blend(below, picture(g))) return true;
  }
  return false;
}

TEST(PixelRowsReadOnce, EveryKernelComposesEachPixelFromTheValueItRead) {
  ChangingPage page;
  // Rows as narrow as one vector, where a run's test and its copy are one read each, and wider ones
  // with long runs and a scalar tail.
  for (const wm_pixel_rows_kernels& kernel : kernels()) {
    for (int width : {1, 3, 4, 5, 8, 12, 16, 24, 64, 72, 100, 1024}) {
      std::vector<uint32_t> back(size_t(width), below);
      const uint32_t* source = page.arm();
      kernel.compose(back.data(), uint64_t(width), source, uint64_t(width), width, 1);
      const uint32_t pictures = page.disarm();
      for (int c = 0; c < width; ++c) {
        ASSERT_TRUE(composed_from_one_picture(back[size_t(c)], pictures))
            << kernel.name << " width " << width << " pixel " << c << std::hex << ": "
            << back[size_t(c)] << " after " << std::dec << pictures << " pictures";
      }
    }
  }
}

}  // namespace
