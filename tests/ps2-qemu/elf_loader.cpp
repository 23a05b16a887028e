/*
 * Checks an ELF image held in memory and copies its load segments to the addresses they name.
 * Loading runs in two passes over the program headers: the first checks each segment and records
 * the executable ranges, the second writes memory. An image that is refused has therefore
 * overwritten no segment's target. The recorded ranges also decide whether the entry point is
 * acceptable, and callers can ask later whether an address lies in the program's code. Each
 * refusal writes its reason to the serial port.
 */
#include "elf_loader.h"

#include <stddef.h>

#include "serial.h"

namespace {

// Laid directly over the image bytes. Packing drops any need for alignment, and the assertions
// below pin the offsets the loader relies on.
struct __attribute__((packed)) elf_header {
  uint8_t ident[16];
  uint16_t type;
  uint16_t machine;
  uint32_t version;
  uint64_t entry;
  uint64_t program_header_offset;
  uint64_t section_header_offset;
  uint32_t flags;
  uint16_t header_size;
  uint16_t program_header_size;
  uint16_t program_header_count;
  uint16_t section_header_size;
  uint16_t section_header_count;
  uint16_t section_name_index;
};
static_assert(sizeof(elf_header) == 64);
static_assert(offsetof(elf_header, entry) == 24);
static_assert(offsetof(elf_header, program_header_offset) == 32);
static_assert(offsetof(elf_header, program_header_size) == 54);
static_assert(offsetof(elf_header, program_header_count) == 56);

struct __attribute__((packed)) program_header {
  uint32_t type;
  uint32_t flags;
  uint64_t offset;
  uint64_t virtual_address;
  uint64_t physical_address;
  uint64_t file_size;
  uint64_t memory_size;
  uint64_t alignment;
};
static_assert(sizeof(program_header) == 56);
static_assert(offsetof(program_header, offset) == 8);
static_assert(offsetof(program_header, file_size) == 32);

constexpr uint8_t elf_class_64 = 2;
constexpr uint8_t elf_little_endian = 1;
constexpr uint16_t elf_executable = 2;
constexpr uint16_t elf_machine_x86_64 = 62;
constexpr uint32_t segment_load = 1;
constexpr uint32_t segment_interpreter = 3;
constexpr uint32_t segment_dynamic = 2;
// A bit in a segment's flags, unlike the three constants above, which are values of its type.
constexpr uint32_t segment_executable = 1;

// Returns false so that a check can report and fail in one statement.
bool reject(const char* reason) {
  serial_write("load error: ");
  serial_write(reason);
  serial_end_line();
  return false;
}

// Ends are exclusive, so ranges that merely touch do not overlap: 0x1000 to 0x2000 and 0x2000 to
// 0x3000 are apart.
bool overlaps(uint64_t start, uint64_t end, const address_range& range) {
  return start < range.end && range.start < end;
}

bool segment_fits(const program_header& segment, uint64_t image_size, const load_limits& limits) {
  const uint64_t start = segment.virtual_address;
  const uint64_t end = start + segment.memory_size;
  // The copy writes file_size bytes, while the range checks below cover memory_size, so the first
  // must not exceed the second.
  if (segment.file_size > segment.memory_size) return reject("segment file size beyond its memory");
  // The offset is tested first so that the subtraction cannot wrap; adding offset and size could
  // wrap and pass for a small number.
  if (segment.offset > image_size || segment.file_size > image_size - segment.offset) {
    return reject("segment beyond the end of the image");
  }
  // An end below the start means the address plus the size wrapped past 64 bits.
  if (end < start || start < limits.lowest || end > limits.highest) {
    return reject("segment outside the usable memory");
  }
  for (int i = 0; i < limits.taken_count; ++i) {
    if (overlaps(start, end, limits.taken[i]))
      return reject("segment overlaps the kernel or image");
  }
  return true;
}

// Does no bounds check of its own: the table must already have been found to lie inside the image.
const program_header& header_at(const uint8_t* image, const elf_header& elf, int index) {
  return *reinterpret_cast<const program_header*>(image + elf.program_header_offset +
                                                  index * uint64_t{elf.program_header_size});
}

}  // namespace

bool elf_load(const uint8_t* image, uint64_t size, const load_limits& limits, loaded_program* out) {
  // The header fields may be read only once the image is known to hold all 64 bytes of them.
  if (size < sizeof(elf_header)) return reject("image smaller than an ELF header");
  const auto& elf = *reinterpret_cast<const elf_header*>(image);
  if (elf.ident[0] != 0x7f || elf.ident[1] != 'E' || elf.ident[2] != 'L' || elf.ident[3] != 'F') {
    return reject("not an ELF image");
  }
  if (elf.ident[4] != elf_class_64 || elf.ident[5] != elf_little_endian ||
      elf.machine != elf_machine_x86_64 || elf.type != elf_executable) {
    return reject("not an x86-64 executable");
  }
  // Requiring the exact entry size lets the table be measured as count times 56. The offset is
  // compared before it is subtracted, as for the segments.
  if (elf.program_header_size != sizeof(program_header) || elf.program_header_offset > size ||
      elf.program_header_count * uint64_t{sizeof(program_header)} >
          size - elf.program_header_offset) {
    return reject("bad program header table");
  }

  // The result is filled in while checks are still running, so after a failure it may be partly
  // set and must not be used.
  out->entry = elf.entry;
  out->executable_count = 0;
  for (int i = 0; i < elf.program_header_count; ++i) {
    const program_header& segment = header_at(image, elf, i);
    // No interpreter or dynamic linker runs here, so a program that needs either is refused.
    if (segment.type == segment_interpreter || segment.type == segment_dynamic) {
      return reject("dynamic executable");
    }
    if (segment.type != segment_load) continue;
    if (!segment_fits(segment, size, limits)) return false;
    if ((segment.flags & segment_executable) != 0) {
      // Checked before the append, which would otherwise write past the fixed array.
      if (out->executable_count == max_loaded_segments) return reject("too many code segments");
      out->executable[out->executable_count++] = {segment.virtual_address,
                                                  segment.virtual_address + segment.memory_size};
    }
  }
  // An image without an executable segment has no recorded ranges and is refused here too.
  if (!program_contains_code(*out, out->entry)) return reject("entry outside the code");

  for (int i = 0; i < elf.program_header_count; ++i) {
    // The headers are read from the image again while segments are being written. That works as
    // long as the caller lists the image among the taken ranges, so that no segment can land on
    // it.
    const program_header& segment = header_at(image, elf, i);
    if (segment.type != segment_load) continue;
    auto* target = reinterpret_cast<uint8_t*>(segment.virtual_address);
    for (uint64_t b = 0; b < segment.file_size; ++b) target[b] = image[segment.offset + b];
    // The rest of the segment has no bytes in the file and must start as zeros; with 0x100 bytes
    // in the file and 0x180 in memory, the last 0x80 are cleared.
    for (uint64_t b = segment.file_size; b < segment.memory_size; ++b) target[b] = 0;
  }
  return true;
}

bool program_contains_code(const loaded_program& program, uint64_t address) {
  for (int i = 0; i < program.executable_count; ++i) {
    // The start belongs to a range and the end does not, so the address just after the last code
    // byte is refused.
    if (address >= program.executable[i].start && address < program.executable[i].end) return true;
  }
  return false;
}
