// SPDX-License-Identifier: MIT
// Start-up and memory: a run that only opens the box and ends, on a light pty runner, and
// the peak memory of a short run through GNU time.
#pragma once

#include <functional>

#include "bench/pty/common.h"

namespace ptybench {

bool FirstScreenShown(const e2e::TermSession& s);

// A run that only opens the box and ends: its time from before the fork to the last byte
// of the first complete screen, read raw on the master side as a terminal gets it (the
// update that shows the box ends by showing the cursor), and its CPU from start to exit.
struct StartRun {
  double firstScreenMs = 0, cpuMs = 0;
  long maxRssKb = 0;  // the child's peak resident set, from its rusage
};

// When a run's first screen is complete: what the master has read so far, and the child.
using ScreenDone = std::function<bool(const std::string& got, pid_t pid)>;

// The same light pty runner as figlet's, so neither run pays for an emulator. The pty
// becomes the program's controlling terminal, as a login shell's would be. Once `done`,
// Enter is sent and the run must end with 0.
StartRun StartAndEnd(const std::vector<std::string>& argv, const std::string& dir, const ScreenDone& done);
// borvante: its first screen is complete when the update that shows the box has shown
// the cursor.
StartRun StartAndEnd(const std::string& program, const std::string& dir);
// dialog --inputbox, the interactive peer: its screen is complete when it waits in a read
// of its terminal.
StartRun DialogStartAndEnd(const Args& a, const std::string& dir);

// How many times a run that only opens the box and ends lists `dir` through to its end
// (getdents64 calls that return 0 on it, as strace sees them).
int ListingsOf(const Args& a, const std::string& program, const std::string& dir);

// Peak resident memory of a whole short run through GNU time: the biggest pass there is
// (shadow, nine characters), no shim loaded.
long BorvantePeakKb(const Args& a, const std::string& bin);

}  // namespace ptybench
