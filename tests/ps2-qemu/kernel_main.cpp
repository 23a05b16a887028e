// The test kernel: boots, loads the driver from the first multiboot module, hands it the kernel
// interface record and then serves the driver's three calls, reporting on COM1 what the driver
// asks for and what it writes into the record.
#include "apic.h"
#include "elf_loader.h"
#include "fpu_check.h"
#include "idt.h"
#include "multiboot.h"
#include "ports.h"
#include "ps2/kernel_interface.h"
#include "record_report.h"
#include "serial.h"
#include "vectors.h"

extern "C" char __kernel_start[];
extern "C" char __kernel_end[];

namespace {

constexpr uint16_t screen_width = 1024;
constexpr uint16_t screen_height = 768;
constexpr uint64_t upper_memory_start = 0x100000;  // where multiboot's mem_upper counts from
constexpr uint64_t lowest_load_address = upper_memory_start;
constexpr uint64_t identity_mapped_end = 0x100000000;
constexpr uint8_t command_quit = 'q';

alignas(16) kernel_interface record;
loaded_program driver;
bool first_gate_done;
bool idle_reached;

// Between the driver's first set_gate and its routing of the lines, a byte that arrives finds no
// route. The script injects one here, then lets the driver go on by sending a line.
void hold_for_script() {
  serial_write("hold");
  serial_end_line();
  while (serial_read() != '\n') {
  }
}

void kernel_set_gate(uint64_t vector, uint64_t attributes, uint64_t stub) {
  serial_write("set_gate ");
  serial_write_hex(vector, 2);
  serial_write(" ");
  serial_write_hex(attributes, 4);
  serial_write(program_contains_code(driver, stub) ? " driver" : " outside");
  serial_end_line();
  if (vector > 0xff || attributes > 0xffff) fatal("set_gate arguments out of range");
  idt_set_gate(static_cast<uint8_t>(vector), static_cast<uint16_t>(attributes), stub);
  if (!first_gate_done) {
    first_gate_done = true;
    hold_for_script();
  }
}

void kernel_route_irq(uint64_t vector, uint64_t redirection_index) {
  serial_write("route_irq ");
  serial_write_hex(vector, 2);
  serial_write(" ");
  serial_write_hex(redirection_index, 2);
  serial_end_line();
  if (vector < first_external_vector || vector > 0xff) fatal("route_irq vector out of range");
  if (!io_apic_route(static_cast<uint8_t>(vector), redirection_index)) {
    fatal("route_irq index names no redirection entry");
  }
}

[[noreturn]] void finish() {
  const fpu_check_totals totals = fpu_check_results();
  serial_write("fpu checks=");
  serial_write_decimal(totals.checks);
  serial_write(" clobbered=");
  serial_write_decimal(totals.clobbered);
  serial_write(totals.save_area_holds_halted_state ? " save_area=halted" : " save_area=other");
  serial_end_line();
  serial_write("bye");
  serial_end_line();
  machine_exit(exit_passed);
}

void serve_commands() {
  uint8_t byte;
  while (serial_try_read(&byte)) {
    if (byte == command_quit) finish();
  }
}

void kernel_idle(uint64_t) {
  if (!idle_reached) {
    idle_reached = true;
    serial_write("idle");
    serial_end_line();
  }
  fpu_checked_halt();
  // Back in the idle loop, every interrupt that woke us must have ended its service.
  if (const unsigned vector = local_apic_highest_in_service(); vector != 0) {
    serial_write("in service vector=");
    serial_write_hex(vector, 2);
    serial_end_line();
    fatal("an interrupt handler returned without its end of interrupt");
  }
  record_report_changes(record);
  serve_commands();
}

const multiboot_module& driver_module(const multiboot_info& info) {
  if ((info.flags & multiboot_has_modules) == 0 || info.mods_count == 0) {
    fatal("no driver module");
  }
  return *reinterpret_cast<const multiboot_module*>(uint64_t{info.mods_addr});
}

uint64_t usable_memory_end(const multiboot_info& info) {
  if ((info.flags & multiboot_has_memory) == 0) fatal("no memory information");
  const uint64_t end = upper_memory_start + uint64_t{info.mem_upper} * 1024;
  return end < identity_mapped_end ? end : identity_mapped_end;
}

void load_driver(const multiboot_info& info) {
  const multiboot_module& module = driver_module(info);
  const address_range taken[] = {
      {reinterpret_cast<uint64_t>(__kernel_start), reinterpret_cast<uint64_t>(__kernel_end)},
      {module.mod_start, module.mod_end},
  };
  const load_limits limits{lowest_load_address, usable_memory_end(info), taken, 2};
  if (!elf_load(reinterpret_cast<const uint8_t*>(uint64_t{module.mod_start}),
                module.mod_end - module.mod_start, limits, &driver)) {
    fatal("driver not loaded");
  }
  serial_write("driver entry=");
  serial_write_hex(driver.entry, 16);
  serial_end_line();
}

void fill_record() {
  record.lapic = local_apic_address;
  record.limit_x = screen_width;
  record.limit_y = screen_height;
  record.pointer_x = screen_width / 2;
  record.pointer_y = screen_height / 2;
  record.set_gate = reinterpret_cast<uint64_t>(&kernel_set_gate);
  record.route_irq = reinterpret_cast<uint64_t>(&kernel_route_irq);
  record.idle = reinterpret_cast<uint64_t>(&kernel_idle);
}

}  // namespace

extern "C" [[noreturn]] void kernel_main(uint32_t magic, uint32_t info_address) {
  serial_init();
  serial_write("boot");
  serial_end_line();
  if (magic != multiboot_loader_magic) fatal("not started by a multiboot loader");

  legacy_pic_disable();
  idt_init();
  local_apic_enable();
  io_apic_mask_all();
  io_apic_route(serial_vector, serial_redirection);

  load_driver(*reinterpret_cast<const multiboot_info*>(uint64_t{info_address}));
  fill_record();
  record_report_start(record);

  // The driver is entered with interrupts off; they come on in its first idle call.
  const auto entry = reinterpret_cast<void (*)(kernel_interface*)>(driver.entry);
  entry(&record);
  fatal("driver returned from its entry");
}
