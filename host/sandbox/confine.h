// Confining a hosted program, the way sandboxes do, between the machine's fork and its exec: every
// step holds across the exec and cannot be undone by the program.
#pragma once

#include <vector>

#include "landlock.h"

namespace sandbox {

// Drops every capability: the effective, permitted, inheritable and ambient sets, and (when the
// caller may, as root may) the bounding set, with the secure bits locked so that a process of uid
// 0 gains none back at exec. Returns 0 or an errno value.
int drop_capabilities();

// Loads the seccomp filter of the allowlist (syscall_allowlist.cpp); every other call fails with
// EPERM. Sets no_new_privs, which the filter needs. Returns 0 or an errno value.
int install_syscall_filter();

// All of it, in the order each step needs: capabilities, no_new_privs, the file-system rules of
// `files`, the system call filter. A kernel without Landlock skips the file-system rules (the
// machine says so once). Returns 0 or the errno value of the step that failed.
int confine_process(const std::vector<path_grant>& files);

}  // namespace sandbox
