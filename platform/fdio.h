// Descriptor I/O the file units share: opens and reads that retry, writes that fail safely.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace platform {

// A name the kernel would read differently (cut at a NUL byte) names no file.
bool Usable(std::string_view name);

// open(2), again while a signal cuts it short.
int OpenRetry(const char* path, int flags, mode_t mode = 0);

// Reads up to `n` bytes; -1 on a failure before any byte came.
ssize_t ReadSome(int fd, void* dst, size_t n);

// Writes all of `n` bytes; false, with errno set, when that fails. A closed pipe or a
// file size limit makes the write fail instead of ending the program.
bool WriteAll(int fd, const char* p, size_t n);

// Ignores SIGPIPE and SIGXFSZ in the whole process, so a closed pipe or a file size limit
// makes a write fail instead of ending the program; the writes then need not hold the two
// signals back one by one.
void IgnoreWriteSignals();

}  // namespace platform
