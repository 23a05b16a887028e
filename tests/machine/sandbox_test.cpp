// The confinement steps, each in a child process of the test, so that the test itself stays free.
// The child reports through a pipe; the test checks each row.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/sandbox/confine.h"

namespace {

// Runs `body` in a forked child and returns the numbers it wrote, or nothing when it died.
std::vector<int> in_child(const std::function<std::vector<int>()>& body) {
  int report[2];
  // An empty result stands for failure here as well; the tests check the size before they read any
  // entry.
  if (pipe2(report, O_CLOEXEC) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    // Runs in the child, where a failed expectation would not reach the parent's test result, so
    // the body hands back plain numbers.
    const std::vector<int> results = body();
    const ssize_t bytes = static_cast<ssize_t>(results.size() * sizeof(int));
    // _exit leaves out the exit handlers and the flush of buffers copied from the parent, which
    // could print the test's output twice.
    _exit(write(report[1], results.data(), static_cast<size_t>(bytes)) == bytes ? 0 : 1);
  }
  // The parent's copy of the write end has to go before the loop below: while it is open, read
  // waits for more instead of reporting the end.
  close(report[1]);
  std::vector<int> results;
  int value = 0;
  while (read(report[0], &value, sizeof value) == sizeof value) results.push_back(value);
  close(report[0]);
  int status = 0;
  // Reaps the child. Its status is not looked at, because a child that died early shows as missing
  // numbers.
  waitpid(child, &status, 0);
  return results;
}

// The result of a call: 0 when it worked, else its errno.
int outcome(long result) {
  // errno belongs to the latest failed call, so the call is written as the argument, with nothing
  // run in between.
  return result < 0 ? errno : 0;
}

// One attempt, made in the child after it is confined. It gets the parent's pid as a target and
// the one folder the confinement grants.
struct Row {
  const char* what;
  int expected;  // 0: it must work; else the errno it must fail with
  std::function<int(pid_t parent, const std::string& granted)> run;
};

std::string scratch_folder() {
  char name[] = "/tmp/sandbox-test-XXXXXX";
  const std::string folder = mkdtemp(name);
  // Written before the child is confined, since the grant covers reading alone. The owner may
  // write it by its mode, so a later refusal comes from the confinement.
  const int fd = open((folder + "/inside.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  EXPECT_EQ(write(fd, "inside", 6), 6);
  close(fd);
  return folder;
}

TEST(SandboxTest, CapabilitiesAreGoneEvenForRoot) {
  // Shrinking the bounding set takes a capability that an ordinary user lacks, so that set and the
  // secure bits are checked for root alone.
  const bool root = geteuid() == 0;
  const std::vector<int> results = in_child([] {
    const int dropped = sandbox::drop_capabilities();
    // Version 3 splits each 64-bit set over two 32-bit words, hence the array of two below; pid 0
    // means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    syscall(SYS_capget, &header, data);
    int held = 0;
    for (const auto& word : data) held |= (word.effective | word.permitted | word.inheritable) != 0;
    int bounding = 0;
    // The kernel answers -1 for a number past its last capability, which ends the loop without a
    // fixed count.
    for (int capability = 0; prctl(PR_CAPBSET_READ, capability, 0, 0, 0) >= 0; ++capability) {
      bounding += prctl(PR_CAPBSET_READ, capability, 0, 0, 0) == 1;
    }
    // One capability is enough to ask about: the kernel keeps the ambient set within the permitted
    // and inheritable ones, which are checked to be empty.
    const int ambient = prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, CAP_SYS_ADMIN, 0, 0) == 1;
    const int bits = prctl(PR_GET_SECUREBITS, 0, 0, 0, 0);
    return std::vector<int>{dropped, held, bounding, ambient, bits};
  });
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(results[0], 0) << "the drop worked";
  EXPECT_EQ(results[1], 0) << "no effective, permitted or inheritable capability";
  EXPECT_EQ(results[3], 0) << "no ambient capability";
  if (root) {
    EXPECT_EQ(results[2], 0) << "root's bounding set is empty";
    // The lock bit keeps the no-root setting from being changed later, also across exec.
    EXPECT_TRUE(results[4] & SECBIT_NOROOT_LOCKED) << "uid 0 gains nothing back at exec";
  }
}

TEST(SandboxTest, EachRouteOutIsRefusedAndWhatTheLibraryNeedsWorks) {
  if (sandbox::landlock_version() == 0) GTEST_SKIP() << "this kernel has no Landlock";
  const std::string granted = scratch_folder();
  // The rows run in order in one process, so what one changes stays for the next: dumpable is
  // given up before a later row tries to get it back. The exact errno matters. Landlock refuses
  // file access with EACCES, so EPERM for the open for writing means that another rule answered.
  const Row rows[] = {
      // What must still work.
      {"a file beneath the granted folder", 0,
       [](pid_t, const std::string& g) {
         const int fd = open((g + "/inside.txt").c_str(), O_RDONLY | O_CLOEXEC);
         char text[8] = {};
         // Opening is not enough, the read has to work too. When open failed, errno is still the
         // one it set.
         const int got = outcome(fd) == 0 ? outcome(read(fd, text, sizeof text)) : errno;
         if (fd >= 0) close(fd);
         return got;
       }},
      {"a thread", 0,
       [](pid_t, const std::string&) {
         // Making a thread goes through clone as well, so the filter has to tell it from a new
         // process, which a later row expects to fail. The C library may try clone3 first, and
         // ENOSYS is the answer that sends it back to clone.
         bool ran = false;
         std::thread([&] { ran = true; }).join();
         return ran ? 0 : -1;
       }},
      {"a signal to itself", 0,
       [](pid_t, const std::string&) {
         // Signal 0 runs the permission check and delivers nothing, so the rows that use it harm
         // no process even when they are let through.
         return outcome(syscall(SYS_tgkill, getpid(), gettid(), 0));
       }},
      {"its own descriptor limit", 0,
       [](pid_t, const std::string&) {
         rlimit limit{};
         return outcome(getrlimit(RLIMIT_NOFILE, &limit));
       }},
      {"a thread's name", 0,
       [](pid_t, const std::string&) { return outcome(prctl(PR_SET_NAME, "named", 0, 0, 0)); }},
      {"giving up being dumpable", 0,
       [](pid_t, const std::string&) { return outcome(prctl(PR_SET_DUMPABLE, 0, 0, 0, 0)); }},
      // Routes out.
      {"a file outside the granted folder", EACCES,
       [](pid_t, const std::string&) {
         // This file is readable by everyone on an ordinary system, so file modes do not explain a
         // refusal.
         return outcome(open("/etc/passwd", O_RDONLY | O_CLOEXEC));
       }},
      {"a file beneath the granted folder, for writing", EPERM,
       [](pid_t, const std::string& g) {
         return outcome(open((g + "/inside.txt").c_str(), O_WRONLY | O_CLOEXEC));
       }},
      {"the parent's memory through /proc", EACCES,
       [](pid_t parent, const std::string&) {
         return outcome(open(("/proc/" + std::to_string(parent) + "/mem").c_str(), O_RDONLY));
       }},
      {"tracing the parent", EPERM,
       [](pid_t parent, const std::string&) {
         return outcome(ptrace(PTRACE_ATTACH, parent, nullptr, nullptr));
       }},
      {"reading the parent's memory", EPERM,
       [](pid_t parent, const std::string&) {
         char byte = 0;
         iovec local{&byte, 1};
         iovec remote{&byte, 1};
         return outcome(process_vm_readv(parent, &local, 1, &remote, 1, 0));
       }},
      {"a signal to the parent", EPERM,
       [](pid_t parent, const std::string&) { return outcome(kill(parent, 0)); }},
      {"a signal to the parent's thread", EPERM,
       [](pid_t parent, const std::string&) {
         // A process's first thread has the pid as its thread id, so the parent's pid serves for
         // both.
         return outcome(syscall(SYS_tgkill, parent, parent, 0));
       }},
      {"a signal to its process group", EPERM,
       [](pid_t, const std::string&) { return outcome(kill(0, 0)); }},
      {"an I/O signal owner (another process)", EPERM,
       [](pid_t parent, const std::string&) { return outcome(fcntl(2, F_SETOWN, parent)); }},
      {"a descriptor's flags", 0,
       [](pid_t, const std::string&) { return outcome(fcntl(2, F_SETFD, FD_CLOEXEC)); }},
      {"the parent's limits", EPERM,
       [](pid_t parent, const std::string&) {
         // With no new limit given this would just read the parent's, and even that has to fail.
         rlimit limit{};
         return outcome(prlimit(parent, RLIMIT_NOFILE, nullptr, &limit));
       }},
      {"becoming dumpable again", EPERM,
       [](pid_t, const std::string&) { return outcome(prctl(PR_SET_DUMPABLE, 1, 0, 0, 0)); }},
      {"a socket", EPERM,
       [](pid_t, const std::string&) { return outcome(socket(AF_UNIX, SOCK_STREAM, 0)); }},
      {"a new process", EPERM,
       [](pid_t, const std::string&) { return outcome(syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0)); }},
      {"clone3, which the C library must fall back from", ENOSYS,
       [](pid_t, const std::string&) { return outcome(syscall(SYS_clone3, nullptr, 0)); }},
      {"typing into the terminal", EPERM,
       [](pid_t, const std::string&) {
         const char c = 'x';
         return outcome(ioctl(2, TIOCSTI, &c));
       }},
      {"another program", EACCES,
       [](pid_t, const std::string&) {
         // execve returns only when it fails. If it worked, the child would be replaced before it
         // wrote its results, and the size check would fail instead of this row.
         char* argv[] = {const_cast<char*>("true"), nullptr};
         return outcome(execve("/bin/true", argv, environ));
       }},
  };
  // Confinement cannot be taken back, so it happens in the child, and one child serves all the
  // rows. Fork copies the memory, so the captured references stay good there.
  const std::vector<int> results = in_child([&] {
    // Taken before confining, while nothing is restricted yet; the rows need it as their target.
    const pid_t parent = getppid();
    std::vector<int> outcomes;
    const int confined = sandbox::confine_process({{granted, sandbox::grant::read}});
    // Goes in first, which moves every row's result one place up: row i is at results[i + 1].
    outcomes.push_back(confined);
    for (const Row& row : rows) outcomes.push_back(row.run(parent, granted));
    return outcomes;
  });
  // A row that kills the child leaves no results at all, because they are written together at the
  // end; this check stops the test before the indexes below.
  ASSERT_EQ(results.size(), std::size(rows) + 1);
  ASSERT_EQ(results[0], 0) << "confined";
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(results[i + 1], rows[i].expected) << rows[i].what << ": " << strerror(results[i + 1]);
  }
}

}  // namespace
