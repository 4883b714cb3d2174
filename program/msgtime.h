// SPDX-License-Identifier: MIT
// The rewritten message's time as the mail editor sees it. The editor compares the file's
// modification time before and after its external editor in DOS units (local time, two
// seconds); an unchanged time with an unchanged header means the edit was dropped, and the
// message with it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>

namespace borvante {

// The DOS unit of a moment: local time in seconds, halved.
int64_t DosUnit(time_t t);

// Gives the file open on `fd` a modification time in a later DOS unit than `old`'s when
// its own is in the same one: the start of the next unit. False with errno set when the
// time could not be read or set.
bool MakeDosTimeDiffer(int fd, const struct timespec& old);

}  // namespace borvante
