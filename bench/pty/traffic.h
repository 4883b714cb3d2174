// SPDX-License-Identifier: MIT
// The terminal traffic of a whole scripted session: every typed key, banner and return to
// the box, counted by the shim and cross-checked with strace.
#pragma once

#include "bench/pty/session.h"

namespace ptybench {

struct TextTraffic {
  std::string text;
  std::vector<Step> typed;
  Step banner, back;
};

struct Traffic {
  Step first, end;
  std::vector<TextTraffic> texts;
  uint64_t shimWrites = 0, shimBytes = 0, masterBytes = 0;
  long straceWrites = -1, straceBytes = -1;  // -1: not run under strace
};

// Terminal writes in an strace log (-y shows the file behind each descriptor).
void CountStrace(const std::string& log, long& writes, long& bytes);

// The scripted session (each text typed, its banner, back to the box; then the end),
// plain or with the shadow, under strace when asked.
Traffic RunTraffic(const Args& a, bool shadow, bool underStrace);

}  // namespace ptybench
