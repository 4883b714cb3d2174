// SPDX-License-Identifier: MIT
// The message rewritten on disk: read in pieces, its new version written beside it and
// put in its place in one step; the bytes behind its text copied through unread.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/workfile.h"

namespace borvante {

// Rewrites the message open for reading on `in`, a plain file with status `st` at
// `place`, with the banner lines inserted (MessageRewrite). The memory it takes does not
// grow with the message. On a failure the message stays as it was and nothing is left
// behind. `unnamed` as NewVersion::Start takes it.
platform::Replacement RewriteMessage(const platform::FilePlace& place, int in, const struct stat& st,
                                     std::vector<std::string> banners, bool unnamed = true);

}  // namespace borvante
