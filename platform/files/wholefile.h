// SPDX-License-Identifier: MIT
// Files taken whole: read in one piece, replaced in one piece, erased.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/workfile.h"

namespace platform {

// The whole content of an existing plain file, its name matched ignoring case; false on
// any failure to open or read it. Anything but a regular file is refused without waiting.
bool ReadWholeFile(std::string_view name, std::string& bytes);
// The same for a file that may hold at most `limit` bytes: one that holds more is not
// read further (false, EFBIG).
bool ReadWholeFile(std::string_view name, std::string& bytes, size_t limit);

// Puts `bytes` in place of `target` in one step, so `target` is either left as it was or
// holds all of them, with the old file's owner, group and mode. A target that is a
// symbolic link has the file it leads to replaced; the link stays. The new version is
// private until it takes the target's place (see NewVersion). The name is taken as
// written.
Replacement ReplaceFile(std::string_view target, std::string_view bytes);
// The same for a place already found (LocateFile, LocateForWriting).
Replacement ReplaceFileAt(const FilePlace& place, std::string_view bytes);

bool Erase(std::string_view name);  // matched ignoring case; a missing file is a failure

}  // namespace platform
