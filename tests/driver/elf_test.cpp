// The driver image as the kernel gets it: a static executable with no imports whose entry is
// ps2_entry, and whose handlers leave the x87/SSE state alone.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Holds the whole file in memory and copies structures out of it by offset. Each read is checked
// against the file's size and throws std::out_of_range past the end, so a truncated image fails
// its test instead of reading stray memory.
class Image {
 public:
  // A file that cannot be opened does not throw here; it leaves bytes_ empty, which complete()
  // then reports.
  explicit Image(const char* path) {
    std::ifstream file(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // Covers only the ELF header. The tables it points to are checked entry by entry in at().
  bool complete() const { return bytes_.size() >= sizeof(Elf64_Ehdr); }
  Elf64_Ehdr header() const { return at<Elf64_Ehdr>(0); }
  std::vector<Elf64_Phdr> segments() const {
    return table<Elf64_Phdr>(header().e_phoff, header().e_phnum);
  }
  std::vector<Elf64_Shdr> sections() const {
    return table<Elf64_Shdr>(header().e_shoff, header().e_shnum);
  }

  struct Symbol {
    std::string name;
    Elf64_Sym entry;
  };
  // A symbol table's sh_link is the section index of its string table, and st_name is an offset
  // into that table. The result keeps the reserved null symbol at index 0, and is empty for an
  // image without a symbol table.
  std::vector<Symbol> symbols() const {
    std::vector<Symbol> result;
    std::vector<Elf64_Shdr> all = sections();
    for (const Elf64_Shdr& section : all) {
      if (section.sh_type != SHT_SYMTAB) continue;
      const Elf64_Shdr& names = all.at(section.sh_link);
      for (const Elf64_Sym& symbol :
           table<Elf64_Sym>(section.sh_offset, section.sh_size / sizeof(Elf64_Sym))) {
        result.push_back({string_at(names.sh_offset + symbol.st_name), symbol});
      }
    }
    return result;
  }

 private:
  template <typename T>
  T at(size_t offset) const {
    if (offset + sizeof(T) > bytes_.size()) throw std::out_of_range("image too short");
    T value;
    // Copied rather than cast, because an offset in the file need not be aligned for T.
    std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    return value;
  }
  template <typename T>
  std::vector<T> table(size_t offset, size_t count) const {
    std::vector<T> entries;
    for (size_t i = 0; i < count; ++i) entries.push_back(at<T>(offset + i * sizeof(T)));
    return entries;
  }
  std::string string_at(size_t offset) const {
    if (offset >= bytes_.size()) throw std::out_of_range("name outside the image");
    // strnlen ends the name at the end of the file if no terminating zero comes first.
    return std::string(bytes_.data() + offset,
                       strnlen(bytes_.data() + offset, bytes_.size() - offset));
  }

  std::vector<char> bytes_;
};

class DriverImage : public testing::Test {
 protected:
  // A fatal failure here skips the test body, so the tests can call header() without checking the
  // size again.
  void SetUp() override { ASSERT_TRUE(image.complete()) << PS2_IMAGE_PATH; }

  // Undefined and unnamed symbols are left out. Names are unique keys here: of two symbols with
  // the same name, the later one in the table wins.
  std::map<std::string, Elf64_Sym> defined_symbols() const {
    std::map<std::string, Elf64_Sym> symbols;
    for (const Image::Symbol& symbol : image.symbols()) {
      if (!symbol.name.empty() && symbol.entry.st_shndx != SHN_UNDEF) {
        symbols[symbol.name] = symbol.entry;
      }
    }
    return symbols;
  }

  Image image{PS2_IMAGE_PATH};
};

TEST_F(DriverImage, IsAStaticX8664Executable) {
  const Elf64_Ehdr header = image.header();
  EXPECT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
  EXPECT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
  EXPECT_EQ(header.e_ident[EI_DATA], ELFDATA2LSB);
  EXPECT_EQ(header.e_type, ET_EXEC);
  EXPECT_EQ(header.e_machine, EM_X86_64);
  int loads = 0;
  for (const Elf64_Phdr& segment : image.segments()) {
    // An interpreter, a dynamic table or a TLS template would each need work from a loader beyond
    // copying segments to their addresses.
    EXPECT_NE(segment.p_type, PT_INTERP);
    EXPECT_NE(segment.p_type, PT_DYNAMIC);
    EXPECT_NE(segment.p_type, PT_TLS);
    if (segment.p_type == PT_LOAD) {
      ++loads;
      // The variables are in the file: a loader that copies only file contents starts them at 0.
      EXPECT_EQ(segment.p_filesz, segment.p_memsz);
      // No segment may be both writable and executable.
      EXPECT_FALSE((segment.p_flags & PF_W) && (segment.p_flags & PF_X));
    }
  }
  // Without a loadable segment the checks inside the loop above would pass by never running.
  EXPECT_GT(loads, 0);
  for (const Elf64_Shdr& section : image.sections()) {
    EXPECT_NE(section.sh_type, SHT_DYNAMIC);
    EXPECT_NE(section.sh_type, SHT_DYNSYM);
    EXPECT_NE(section.sh_type, SHT_RELA);
  }
}

TEST_F(DriverImage, ImportsNothing) {
  std::vector<Image::Symbol> symbols = image.symbols();
  // A stripped image has no symbols, and the loop below would then prove nothing.
  ASSERT_FALSE(symbols.empty());
  // Starts at 1 because entry 0 of an ELF symbol table is the reserved null symbol, whose section
  // index is SHN_UNDEF by definition.
  for (size_t i = 1; i < symbols.size(); ++i) {
    EXPECT_NE(symbols[i].entry.st_shndx, SHN_UNDEF) << symbols[i].name;
  }
}

TEST_F(DriverImage, EntersAtPs2EntryAndHasItsParts) {
  std::map<std::string, Elf64_Sym> symbols = defined_symbols();
  ASSERT_TRUE(symbols.count("ps2_entry"));
  EXPECT_EQ(image.header().e_entry, symbols["ps2_entry"].st_value);
  // Exact sizes in bytes, so a change of a variable's type or a table's length shows up here.
  const std::map<std::string, uint64_t> sized = {
      {"ps2_keymap", 192},    {"ps2_keymap_shift", 192}, {"ps2_kernel", 8}, {"ps2_mouse_id", 1},
      {"ps2_mouse_state", 1}, {"ps2_shift", 1},          {"ps2_key", 2}};
  for (const auto& [name, size] : sized) {
    // Checked first because operator[] on a missing name would insert a zeroed symbol.
    ASSERT_TRUE(symbols.count(name)) << name;
    EXPECT_EQ(symbols[name].st_size, size) << name;
  }
  for (const char* name : {"ps2_mouse_stub", "ps2_keyboard_stub", "ps2_init", "ps2_mouse_handler",
                           "ps2_keyboard_handler"}) {
    EXPECT_TRUE(symbols.count(name)) << name;
  }
}

// objdump's disassembly, one instruction a line, grouped by function.
struct Instruction {
  uint64_t address;
  std::string mnemonic;
  std::string operands;
};
using Disassembly = std::map<std::string, std::vector<Instruction>>;

// Runs objdump on the image and sorts its lines into function headings and instructions. If the
// pipe cannot be opened the map is empty, so callers need a check of their own that functions were
// found.
Disassembly disassemble() {
  std::string command = std::string(OBJDUMP_PATH) + " -d --no-show-raw-insn " + PS2_IMAGE_PATH;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  Disassembly functions;
  if (!pipe) return functions;
  std::vector<Instruction>* current = nullptr;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::string text(line);
    size_t open = text.find(" <");
    // A heading starts in the first column, as in "0000000000401000 <ps2_init>:". The name lies
    // between " <" and ">:", here "ps2_init".
    if (text.size() > 2 && text[0] != ' ' && open != std::string::npos &&
        text.find(">:") != std::string::npos) {
      // The pointer stays valid while more functions are added, because std::map does not move its
      // elements.
      current = &functions[text.substr(open + 2, text.find(">:") - open - 2)];
      continue;
    }
    size_t tab = text.find(":\t");
    // Drops blank lines, section titles and whatever comes before the first heading.
    if (current == nullptr || tab == std::string::npos) continue;
    std::istringstream rest(text.substr(tab + 2));
    Instruction instruction;
    instruction.address = std::stoull(text.substr(0, tab), nullptr, 16);
    rest >> instruction.mnemonic;
    std::getline(rest, instruction.operands);
    // objdump explains some operands after a '#', such as the target of a %rip-relative access;
    // that text is not part of the instruction.
    size_t comment = instruction.operands.find('#');
    if (comment != std::string::npos) instruction.operands.erase(comment);
    instruction.operands.erase(0, instruction.operands.find_first_not_of(' '));
    // For an instruction without operands find_last_not_of returns npos, and npos + 1 wraps to 0,
    // so the string simply stays empty.
    instruction.operands.erase(instruction.operands.find_last_not_of(" \n") + 1);
    current->push_back(instruction);
  }
  return functions;
}

bool touches_x87_or_sse(const Instruction& instruction) {
  const std::string& m = instruction.mnemonic;
  if (!m.empty() && m[0] == 'f') return true;  // every x87 instruction, fxsave and fxrstor too
  for (const char* name : {"ldmxcsr", "stmxcsr", "emms", "xsave", "xrstor", "vzero"}) {
    // A prefix match, so "xsave" also covers xsaveopt and "vzero" covers vzeroupper and vzeroall.
    if (m.rfind(name, 0) == 0) return true;
  }
  for (const char* reg : {"%xmm", "%ymm", "%zmm", "%st", "%mm", "%k"}) {
    if (instruction.operands.find(reg) != std::string::npos) return true;
  }
  return false;
}

TEST_F(DriverImage, HandlersTouchNoX87OrSseState) {
  Disassembly functions = disassemble();
  ASSERT_TRUE(functions.count("ps2_keyboard_handler"));
  ASSERT_TRUE(functions.count("ps2_mouse_handler"));
  size_t checked = 0;
  // Goes through all functions of the image, not just the two handlers, so helpers they call are
  // covered without following calls.
  for (const auto& [name, instructions] : functions) {
    // The stubs execute fxsave64 and fxrstor64 on purpose; their exact text has its own test
    // below.
    if (name == "ps2_mouse_stub" || name == "ps2_keyboard_stub") continue;
    for (const Instruction& instruction : instructions) {
      ++checked;
      EXPECT_FALSE(touches_x87_or_sse(instruction))
          << name << ": " << instruction.mnemonic << " " << instruction.operands;
    }
  }
  // Guards against output that was parsed into almost nothing, where the loop would pass without
  // having checked real code.
  EXPECT_GT(checked, 50u);
}

// The function's own instructions, without the alignment padding objdump shows after it.
std::vector<std::string> mnemonics_and_operands(const std::vector<Instruction>& instructions,
                                                const Elf64_Sym& symbol) {
  std::vector<std::string> lines;
  for (const Instruction& instruction : instructions) {
    // The symbol's size marks the real end: with st_value 0x401000 and st_size 0x30, listing stops
    // at address 0x401030.
    if (instruction.address >= symbol.st_value + symbol.st_size) break;
    std::string operands = instruction.operands;
    size_t target = operands.find(" <");
    // The numeric call target changes with every relink, so only the name is kept: "401200
    // <ps2_mouse_handler>" becomes "<ps2_mouse_handler>".
    if (instruction.mnemonic == "call" && target != std::string::npos) {
      operands = operands.substr(target + 1);  // "<ps2_mouse_handler>"
    }
    lines.push_back(instruction.mnemonic + (operands.empty() ? "" : " " + operands));
  }
  return lines;
}

// The full text a stub must have. cld comes first because interrupted code may have set the
// direction flag, which the calling convention wants clear. %rsp is not in the list, since iretq
// restores it from the interrupt frame.
std::vector<std::string> expected_stub(const std::string& handler) {
  const char* registers[] = {"rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rbp", "r8",
                             "r9",  "r10", "r11", "r12", "r13", "r14", "r15"};
  std::vector<std::string> lines{"cld"};
  for (const char* reg : registers) lines.push_back(std::string("push %") + reg);
  lines.push_back("fxsave64 0xfffffffffffff000");
  lines.push_back("call <" + handler + ">");
  lines.push_back("fxrstor64 0xfffffffffffff000");
  // Pops mirror the pushes, from %r15 back to %rax. The decrement inside the condition lets the
  // unsigned index run from 14 down to 0 without wrapping.
  for (size_t i = std::size(registers); i-- > 0;)
    lines.push_back(std::string("pop %") + registers[i]);
  lines.push_back("iretq");
  return lines;
}

TEST_F(DriverImage, StubsSaveEverythingAroundTheirHandler) {
  Disassembly functions = disassemble();
  std::map<std::string, Elf64_Sym> symbols = defined_symbols();
  // The whole sequence is compared, so one extra, missing or reordered instruction fails.
  EXPECT_EQ(mnemonics_and_operands(functions["ps2_mouse_stub"], symbols["ps2_mouse_stub"]),
            expected_stub("ps2_mouse_handler"));
  EXPECT_EQ(mnemonics_and_operands(functions["ps2_keyboard_stub"], symbols["ps2_keyboard_stub"]),
            expected_stub("ps2_keyboard_handler"));
}

TEST_F(DriverImage, EntryStoresTheRecordRunsInitAndIdlesForEver) {
  std::vector<std::string> entry =
      mnemonics_and_operands(disassemble()["ps2_entry"], defined_symbols()["ps2_entry"]);
  // Makes entry[0] and entry.back() below valid even when the function was not found.
  ASSERT_GE(entry.size(), 4u);
  // %rdi carries the first argument in the System V calling convention; it has to be stored before
  // the call to ps2_init can overwrite it.
  EXPECT_EQ(entry[0].rfind("mov %rdi,", 0), 0u) << entry[0];
  EXPECT_NE(std::find(entry.begin(), entry.end(), "call <ps2_init>"), entry.end());
  EXPECT_NE(std::find(entry.begin(), entry.end(), "mov $0xffffffffffffffff,%rdi"), entry.end());
  // An indirect call through a pointer at offset 0x180 from %rax. Together with the closing jmp it
  // forms the idle loop, so the entry does not return.
  EXPECT_NE(std::find(entry.begin(), entry.end(), "call *0x180(%rax)"), entry.end());
  EXPECT_EQ(entry.back().rfind("jmp", 0), 0u) << entry.back();
}

}  // namespace
