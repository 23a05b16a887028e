// memfd-backed memory the machine makes: the framebuffer, the status block, mailboxes and page
// blocks.
#pragma once

#include <stddef.h>

namespace machine {

// A memfd of bytes length (zero-filled), close-on-exec, whose size is sealed so that no process
// holding it can shrink it under another's mapping. -1 on failure.
int make_memfd(const char* name, size_t bytes);

// Maps the whole of a memfd read-write; nullptr on failure.
void* map_memfd(int fd, size_t bytes);

}  // namespace machine
