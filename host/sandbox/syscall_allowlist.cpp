// The allowlist. To give hosted programs a new call, add its entry here, under the heading that
// says why it is safe; a call that could reach another process or a file by name needs a test that
// pins it to the caller's own objects.
#include "syscall_allowlist.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>

namespace sandbox {

namespace {

using test = argument_test;

constexpr test arg(uint8_t index, uint64_t value) {
  return {test::equals, index, value};
}
constexpr test arg_has(uint8_t index, uint64_t bits) {
  return {test::has_bits, index, bits};
}
constexpr test arg_lacks(uint8_t index, uint64_t bits) {
  return {test::lacks, index, bits};
}
constexpr test arg_is_self(uint8_t index) {
  return {test::is_self, index, 0};
}

// Flags that would make an open write, create or truncate. O_TMPFILE is its own bit together with
// O_DIRECTORY, which a read-only open of a directory may carry; only its own bit is refused.
constexpr uint64_t tmpfile_bit = 020000000;
constexpr uint64_t writing_open = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | tmpfile_bit;

const allowed_call allowed[] = {
    // The program's own memory; blocks may be mapped at fixed addresses in a reserved range.
    {SCMP_SYS(brk)},
    {SCMP_SYS(mmap)},
    {SCMP_SYS(munmap)},
    {SCMP_SYS(mprotect)},
    {SCMP_SYS(mremap)},
    {SCMP_SYS(madvise)},
    // Anonymous memory of its own (a test forges a block with it); the machine refuses any memfd
    // it did not make.
    {SCMP_SYS(memfd_create)},
    {SCMP_SYS(ftruncate)},

    // Descriptors the process already holds: its socket, status block, mailbox, blocks, files.
    {SCMP_SYS(read)},
    {SCMP_SYS(pread64)},
    {SCMP_SYS(write)},
    {SCMP_SYS(writev)},
    {SCMP_SYS(lseek)},
    {SCMP_SYS(close)},
    {SCMP_SYS(dup)},
    // Descriptor flags and copies; never an owner for I/O signals (F_SETOWN), which would have
    // the kernel signal another process.
    {SCMP_SYS(fcntl), arg(1, F_GETFD)},
    {SCMP_SYS(fcntl), arg(1, F_SETFD)},
    {SCMP_SYS(fcntl), arg(1, F_GETFL)},
    {SCMP_SYS(fcntl), arg(1, F_SETFL)},
    {SCMP_SYS(fcntl), arg(1, F_DUPFD_CLOEXEC)},
    {SCMP_SYS(fstat)},
    // fstat as the C library makes it, on a descriptor; its stat by path is refused. (A raw call
    // with the flag and a path still reads a file's metadata, never its bytes: a filter cannot
    // see paths, and the file rules do not cover metadata.)
    {SCMP_SYS(newfstatat), arg_has(3, AT_EMPTY_PATH)},
    // The only terminal request: whether a descriptor is a terminal (stdio asks). Requests that
    // could type into the terminal stay refused.
    {SCMP_SYS(ioctl), arg(1, TCGETS)},
    // The machine's packets over the inherited socket. No new socket can be made.
    {SCMP_SYS(sendmsg)},
    {SCMP_SYS(recvmsg)},
    {SCMP_SYS(sendto)},

    // Opening files, read-only: the loader's libraries, the system root (O_PATH) and fopen's
    // openat2 inside it. Which paths succeed is Landlock's to decide: only the system root, and
    // the libraries until the library's start-up closes them.
    {SCMP_SYS(openat), arg_lacks(2, writing_open)},
    {SCMP_SYS(openat2)},
    // Directory listings inside the system root.
    {SCMP_SYS(getdents64)},

    // Threads of its own: a clone that starts a new process is refused.
    {SCMP_SYS(clone), arg_has(0, CLONE_THREAD)},
    {SCMP_SYS(set_robust_list)},
    {SCMP_SYS(set_tid_address)},
    {SCMP_SYS(rseq)},
    {SCMP_SYS(futex)},
    // The library's sleep waits on the status block's wake words, two at once.
    {SCMP_SYS(futex_waitv)},
    {SCMP_SYS(sched_yield)},
    {SCMP_SYS(gettid)},
    {SCMP_SYS(getpid)},
    {SCMP_SYS(exit)},
    {SCMP_SYS(exit_group)},
    {SCMP_SYS(arch_prctl)},
    // A thread's name, and giving up being dumpable; no other process control.
    {SCMP_SYS(prctl), arg(0, PR_SET_NAME)},
    {SCMP_SYS(prctl), arg(0, PR_SET_DUMPABLE), arg(1, 0)},

    // Signals within the process only: its own handlers and masks, and signals to its own threads
    // (raise, abort).
    {SCMP_SYS(rt_sigaction)},
    {SCMP_SYS(rt_sigprocmask)},
    {SCMP_SYS(rt_sigreturn)},
    {SCMP_SYS(sigaltstack)},
    {SCMP_SYS(tgkill), arg_is_self(0)},
    {SCMP_SYS(restart_syscall)},

    // Time and sleep.
    {SCMP_SYS(clock_gettime)},
    {SCMP_SYS(clock_getres)},
    {SCMP_SYS(gettimeofday)},
    {SCMP_SYS(nanosleep)},
    {SCMP_SYS(clock_nanosleep)},

    // Its own limits (the library raises its descriptor limit), never another process's.
    {SCMP_SYS(prlimit64), arg(0, 0)},
    {SCMP_SYS(getrandom)},

    // Starting the program: the filter is in place before the machine's exec of it. Landlock lets
    // only the program and its loader run, and whatever runs stays as confined.
    {SCMP_SYS(execve)},
    // Narrowing its own file access further, at the library's start-up.
    {SCMP_SYS(landlock_create_ruleset)},
    {SCMP_SYS(landlock_add_rule)},
    {SCMP_SYS(landlock_restrict_self)},
};

#if defined(FRONTEND_SANITIZED)
// The sanitizer runtimes read their own maps, command line and environment with the old open
// call and the program's path with readlink; AddressSanitizer tests whether memory is readable by
// writing it into a pipe; ThreadSanitizer asks for each new thread's stack, which the C library
// answers with the thread's CPU affinity. Landlock still decides which paths open: /proc/self,
// and the libraries.
const allowed_call sanitizer_allowed[] = {
    {SCMP_SYS(open), arg_lacks(1, writing_open)},
    {SCMP_SYS(readlink)},
    {SCMP_SYS(pipe2)},
    {SCMP_SYS(sched_getaffinity)},
};
#endif

const refused_call refused[] = {
    // The C library starts threads with clone3 and falls back to clone, whose flags can be
    // checked, only when clone3 is missing.
    {SCMP_SYS(clone3), ENOSYS},
};

}  // namespace

std::span<const allowed_call> allowed_calls() {
  return allowed;
}

std::span<const allowed_call> sanitizer_calls() {
#if defined(FRONTEND_SANITIZED)
  return sanitizer_allowed;
#else
  return {};
#endif
}

std::span<const refused_call> refused_calls() {
  return refused;
}

}  // namespace sandbox
