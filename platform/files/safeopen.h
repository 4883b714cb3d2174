// SPDX-License-Identifier: MIT
// Opening a file for writing where other users may plant links: the kernel's
// protected_symlinks rule applied by the program itself, and no creation through a link.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/files/workfile.h"

namespace platform {

// Opens `path` for writing with `flags` (O_WRONLY or O_RDWR and the like). Each symbolic
// link on the way is followed by the program itself, never by the kernel: a link that
// stands in a sticky directory writable by others and belongs neither to the user nor to
// the directory's owner is not followed (-1, EPERM), whatever fs.protected_symlinks says.
// With O_CREAT a missing file is created exclusively (O_EXCL) under its own name, never
// through a link that leads nowhere (-1, EEXIST). More than 40 links: ELOOP.
int OpenForWriting(const std::string& path, int flags, mode_t perms = 0666);

// The place of the entry `path` names, for a file put there in one piece (ReplaceFileAt),
// walked as OpenForWriting walks it: no link of another user followed at any level of the
// path (EPERM). The entry need not exist. With `makeDirs` the missing directories on the
// way are made (as mkdir -p would, the umask applied). False with errno set otherwise.
bool LocateForWriting(const std::string& path, FilePlace& place, bool makeDirs = false);

}  // namespace platform
