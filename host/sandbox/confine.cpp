/*
 * Strips the calling process of its capabilities, then fences its file access and its system
 * calls. confine_process runs the steps in order and stops at the first failure, with the earlier
 * steps still in force. The filter comes last because it refuses calls that the earlier steps
 * make, such as capset. Results are 0 or a positive errno value, so libseccomp's negative codes
 * are negated on the way out.
 */
#include "confine.h"

#include <errno.h>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "syscall_allowlist.h"

namespace sandbox {

namespace {

// The sets span two 32-bit words: capability 40 is bit 8 of data[1]. A failed query counts as not
// having it.
bool capability_effective(int capability) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[capability / 32].effective >> (capability % 32)) & 1;
}

// The masked comparison checks (argument & first number) == second number. With a value of 6,
// argument 7 passes has_bits, 8 passes lacks, and 2 passes neither.
scmp_arg_cmp comparison(const argument_test& test, uint64_t self) {
  switch (test.test) {
    case argument_test::equals:
      return {test.index, SCMP_CMP_EQ, test.value, 0};
    case argument_test::has_bits:
      return {test.index, SCMP_CMP_MASKED_EQ, test.value, test.value};
    case argument_test::lacks:
      return {test.index, SCMP_CMP_MASKED_EQ, test.value, 0};
    case argument_test::is_self:
      return {test.index, SCMP_CMP_EQ, self, 0};
    case argument_test::any:
      break;
  }
  return {};
}

// Tests within one entry must all hold, while several entries for the same call are alternatives.
// The process ID is read here, so this must run after the fork, in the process to be confined;
// exec keeps the ID.
int add_rules(scmp_filter_ctx filter, std::span<const allowed_call> calls) {
  const uint64_t self = static_cast<uint64_t>(getpid());
  for (const allowed_call& call : calls) {
    scmp_arg_cmp tests[2];
    unsigned count = 0;
    for (const argument_test& test : {call.first, call.second}) {
      if (test.test != argument_test::any) tests[count++] = comparison(test, self);
    }
    // With a count of 0 the call is allowed whatever its arguments.
    const int added = seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, call.number, count, tests);
    if (added != 0) return -added;
  }
  return 0;
}

}  // namespace

int drop_capabilities() {
  if (capability_effective(CAP_SETPCAP)) {
    // Without these bits, exec by uid 0 would hand every capability of the bounding set back.
    const unsigned long bits = SECBIT_NOROOT | SECBIT_NOROOT_LOCKED | SECBIT_NO_SETUID_FIXUP |
                               SECBIT_NO_SETUID_FIXUP_LOCKED | SECBIT_KEEP_CAPS_LOCKED |
                               SECBIT_NO_CAP_AMBIENT_RAISE | SECBIT_NO_CAP_AMBIENT_RAISE_LOCKED;
    if (prctl(PR_SET_SECUREBITS, bits, 0, 0, 0) != 0) return errno;
    // Reading a number past the kernel's last capability fails, which ends the loop without a
    // fixed upper limit.
    for (int capability = 0; prctl(PR_CAPBSET_READ, capability, 0, 0, 0) >= 0; ++capability) {
      if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return errno;
    }
  }
  // EINVAL is tolerated because kernels without ambient sets answer with it.
  if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
    return errno;
  }
  // Emptying the sets comes last: the secure bits and the bounding set need CAP_SETPCAP, which
  // this gives up.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[2] = {};
  if (syscall(SYS_capset, &header, none) != 0) return errno;
  return 0;
}

int install_syscall_filter() {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return errno;
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (filter == nullptr) return ENOMEM;
  // From here the first failure stays in result and skips the remaining steps, yet the filter is
  // still released.
  int result = -seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
  if (result == 0) result = add_rules(filter, allowed_calls());
  if (result == 0) result = add_rules(filter, sanitizer_calls());
  for (const refused_call& call : refused_calls()) {
    if (result == 0) result = -seccomp_rule_add(filter, SCMP_ACT_ERRNO(call.error), call.number, 0);
  }
  if (result == 0) result = -seccomp_load(filter);
  seccomp_release(filter);
  return result;
}

int confine_process(const std::vector<path_grant>& files) {
  if (const int dropped = drop_capabilities(); dropped != 0) return dropped;
  // Landlock demands this of a caller without CAP_SYS_ADMIN, which the step above has dropped.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return errno;
  if (const int fenced = landlock_confine(files); fenced != 0 && fenced != ENOSYS) return fenced;
  return install_syscall_filter();
}

}  // namespace sandbox
