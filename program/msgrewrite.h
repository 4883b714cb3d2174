// SPDX-License-Identifier: MIT
// The message rewritten on disk: read in pieces, its new version written beside it and
// put in its place in one step; the bytes behind its text copied through unread.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/files/workfile.h"

namespace borvante {

struct RewriteOptions {
  bool unnamed = true;  // as NewVersion::Start takes it
  // Asked right before the new version takes the message's place, as NewVersion::Commit
  // asks its last check.
  std::function<int()> lastCheck;
};

// Rewrites the message open for reading on `in`, a plain file with status `st` at
// `place`, with the banner lines inserted (MessageRewrite). The memory it takes does not
// grow with the message. On a failure the message stays as it was and nothing is left
// behind. A message without a closing line is left as it is too: `inserted` (when
// given) tells whether the banners went in.
platform::Replacement RewriteMessage(const platform::FilePlace& place, int in, const struct stat& st,
                                     std::vector<std::string> banners, const RewriteOptions& options = {},
                                     bool* inserted = nullptr);

}  // namespace borvante
