// SPDX-License-Identifier: MIT
// Start-up and memory: a run that only opens the box and ends, on a light pty runner, and
// the peak memory of a short run through GNU time.
#pragma once

#include "bench/pty/common.h"

namespace ptybench {

bool FirstScreenShown(const e2e::TermSession& s);

// A run that only opens the box and ends: its time from before the fork to the last byte
// of the first complete screen, read raw on the master side as a terminal gets it (the
// update that shows the box ends by showing the cursor), and its CPU from start to exit.
struct StartRun {
  double firstScreenMs = 0, cpuMs = 0;
};

// The same light pty runner as figlet's, so neither run pays for an emulator. The pty
// becomes the program's controlling terminal, as a login shell's would be.
StartRun StartAndEnd(const std::string& program, const std::string& dir);

// Peak resident memory of a whole short run through GNU time: the biggest pass there is
// (shadow, nine characters), no shim loaded.
long BorvantePeakKb(const Args& a, const std::string& bin);

}  // namespace ptybench
