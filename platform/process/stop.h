// SPDX-License-Identifier: MIT
// Why the program must stop: set from signal handlers, acted upon by the console.
#pragma once

#include <signal.h>

#include <csignal>

namespace platform {

enum PendingStop : int {
  kNoStop = 0,
  kBreak = 1,      // Ctrl-C: "^C", a line end, exit code 255
  kTerminate = 2,  // SIGTERM: exit code 255, nothing written
  kHangup = 3,     // SIGHUP: exit code 255, the terminal may be gone
};
extern volatile std::sig_atomic_t g_pendingStop;

// Raises the pending stop to at least `stop`; async-signal-safe.
inline void SetStopAtLeast(int stop) {
  if (g_pendingStop < stop) g_pendingStop = stop;
}

// A stop is pending: a call that a signal cut short is not tried again, and no wait
// begins, so the program reaches its next console write or key wait and ends there.
inline bool StopPending() { return g_pendingStop != kNoStop; }

// The signals that make a stop pending: Ctrl-C, SIGTERM and SIGHUP.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The stop `sig` asks for; kNoStop for a signal that is not one of kStopSignals.
constexpr PendingStop StopFor(int sig) {
  return sig == SIGINT ? kBreak : sig == SIGTERM ? kTerminate : sig == SIGHUP ? kHangup : kNoStop;
}

// kStopSignals as a signal set.
inline sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kStopSignals) sigaddset(&set, sig);
  return set;
}

}  // namespace platform
