// SPDX-License-Identifier: MIT
// Advisory locks between runs, and between a run and the mail tools that share its files.
#pragma once

#include <chrono>

namespace platform {

// Takes a whole-file flock(2) on `fd` if no one holds one: a run holds it on its work
// file while it lives, so another run can tell a live run's file from a dead run's one.
// False (EWOULDBLOCK) while someone else holds it.
bool TryLockFile(int fd);

// Locks `fd`, the mail message, against every other writer that takes a lock: flock(2),
// and also an fcntl(2) write lock on the whole file when `fd` is open for writing (the
// open-file-description kind, which conflicts with the POSIX locks mail tools take and
// stays held however the program's other descriptors of the file are closed). On NFS,
// where flock is made of fcntl locks, only the fcntl lock is taken. Waits up to
// `patience`; false with errno set when the lock cannot be had (EWOULDBLOCK: someone held
// it all that time; EINTR: a stop came). A file system without locks (ENOLCK) counts as
// locked: the caller's own checks must then do.
bool LockMessage(int fd, std::chrono::milliseconds patience);

}  // namespace platform
