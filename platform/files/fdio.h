// SPDX-License-Identifier: MIT
// Descriptor I/O the file units share: opens, reads and writes that retry after a signal
// only while no stop is pending, and waits that a stop cuts short.
//
// Errors in the files room: a call gives false (a descriptor: -1) with errno set to why,
// and a TextFile keeps that errno for LastError. Nothing here prints, throws or ends the
// program: the caller decides and words the failure (through the lang room's reasons).
// EINTR means a break, SIGTERM or SIGHUP cut a wait short.
#pragma once

#include <sys/stat.h>

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// A name the kernel would read differently (cut at a NUL byte) names no file.
bool Usable(std::string_view name);

// open(2) and openat(2), again while a signal cuts them short and no stop is pending.
int OpenRetry(const char* path, int flags, mode_t mode = 0);
int OpenAtRetry(int dir, const char* name, int flags, mode_t mode = 0);

// Opens `name` in directory `dir` (AT_FDCWD: the current one) as a plain file; `flags`
// may ask O_NOFOLLOW, O_APPEND and so on. The open itself cannot block, so a FIFO or a
// terminal planted under the name never holds the run; anything but a regular file is
// refused (EISDIR for a directory, EINVAL for the rest). Fills `st`; -1 with errno set.
int OpenPlainFile(int dir, const std::string& name, int flags, struct stat& st);

// A file that must be a regular file (a font, the configuration), opened for reading as
// OpenPlainFile does; anything but a regular file counts as not found (-1, ENOENT).
int OpenRegular(const std::string& path);

// Reads up to `n` bytes; -1 on a failure before any byte came (EINTR: a stop is pending).
ssize_t ReadSome(int fd, void* dst, size_t n);

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT). False, with errno EINTR,
// when a stop is pending and it is not ready now: a wait never outlasts a break.
bool WaitReady(int fd, short events);

// Writes all of `n` bytes; false, with errno set, when that fails. A closed pipe or a
// file size limit makes the write fail instead of ending the program. `mayBlock`: the
// descriptor is no regular file (a pipe, FIFO or device that can keep a write waiting).
// A non-blocking one is written at once and waited on only when it is full; a blocking
// one is waited on for room before each write. Either way a pending stop ends the wait
// (EINTR) and what could not be written is given up.
bool WriteAll(int fd, const char* p, size_t n, bool mayBlock = false);

// Ignores SIGPIPE and SIGXFSZ in the whole process, so a closed pipe or a file size limit
// makes a write fail instead of ending the program; the writes then need not hold the two
// signals back one by one.
void IgnoreWriteSignals();

}  // namespace platform
