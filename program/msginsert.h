// SPDX-License-Identifier: MIT
// The banners put into the mail editor's message while others may be at it too: other
// runs of this program and the editor itself. The message is locked from its read to its
// replacement, and replaced only while it still is the file that was read; otherwise
// the insertion starts again on the message as it is now.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/workfile.h"

namespace borvante {

struct Insertion {
  enum class Outcome {
    kDone,          // the message has the banners
    kNotFound,      // there is no message (or nothing a message can be) under the name
    kUnreadable,    // it is there but could not be opened or locked
    kNoClosingLine, // it has no closing line (it may be empty): it stays as it was
    kFailed,        // the rewrite failed (`step`); the message stays as it was
  };
  Outcome outcome = Outcome::kDone;
  int error = 0;  // errno of the failure
  platform::Replacement::Step step = platform::Replacement::Step::kNone;
};

struct InsertionTiming {
  std::chrono::milliseconds lockPatience{30000};  // how long another holder of the lock is waited for
  // How long a message that looks empty or unfinished is watched for a writer still at it.
  std::chrono::milliseconds settle{1000};
  int attempts = 20;  // new starts after the message changed under the rewrite
  // Called after the new version is written, before the last check (tests change the
  // message there).
  std::function<void()> beforeReplace;
};

// What the program has always told as a missing message: no file, nothing that can be
// a message, or a name it may not follow or open. Other errors (no descriptor left, a
// lock held, a failing disk) concern a message that is there.
bool MessageNotFound(int error);

// Inserts `banners` (lines without their ends) before the first closing line of the
// message `name`, a link followed to the real message.
Insertion InsertIntoMessage(std::string_view name, const std::vector<std::string>& banners,
                            const InsertionTiming& timing = {});

// The lines of the run's own work file: a line ends at CR (an LF right after it belongs
// to the line end). A Ctrl-Z in it is a drawing character, not its end; only Ctrl-Zs at
// the very end (an end-of-file mark) are left out.
std::vector<std::string> WorkFileLines(std::string_view file);

// A Ctrl-Z in a row would end the message's text for every mail tool: each becomes the
// character `standIn`.
void ReplaceCtrlZ(std::vector<std::string>& rows, char standIn);

}  // namespace borvante
