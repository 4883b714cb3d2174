// SPDX-License-Identifier: MIT
// CPU per pass of the program, typed or scripted, and the kernel's floor for a round trip
// with a terminal.
#pragma once

#include "bench/pty/session.h"

namespace ptybench {

// A number from /proc/PID/status ("VmHWM", "voluntary_ctxt_switches" ...); -1 if absent.
long StatusField(pid_t pid, const std::string& field);

struct CpuRun {
  double cpuMs = 0, userMs = 0, sysMs = 0;  // the whole run, from wait
  double typingUs = 0, bannerUs = 0, backUs = 0;  // per pass, from the shim's clock
  long hwmKb = -1;  // peak resident set just before the last key
  long sleeps = -1, preempted = -1;  // voluntary and involuntary context switches by then
  double wallMs = 0;
};

enum class PassForm {
  kTyped,     // key by key, each key waiting for the program, as a person types
  kScripted,  // the text and Enter at once, as a script or a paste gives them; the key
              // to go on once the banner is shown
};

// `passes` passes in the given form; the CPU is the program's own (its rusage, from wait).
// With `split` the shim reads the CPU clock at every wait for the parts of a pass; that
// read is a system call of its own, so the whole figure comes from a run without it.
CpuRun RunPasses(const Args& a, int passes, PassForm form, bool split, std::vector<std::string> args = {});

// The kernel's cost of one round trip with a terminal, whatever program makes it: a child
// on a pty of its own writes 13 bytes (a typed character's update), waits for input and
// reads one byte, answered at the bench's own pace. Its CPU per round trip, from its rusage.
double RoundTripFloorUs(int trips);

}  // namespace ptybench
