// Why the program must stop: set from signal handlers, acted upon by the console.
#pragma once

#include <csignal>

namespace platform {

enum PendingStop : int {
  kNoStop = 0,
  kBreak = 1,      // Ctrl-C: "^C", a line end, exit code 255
  kTerminate = 2,  // SIGTERM: exit code 255, nothing written
  kHangup = 3,     // SIGHUP: exit code 255, the terminal is gone
};
extern volatile std::sig_atomic_t g_pendingStop;

// Raises the pending stop to at least `stop`; async-signal-safe.
inline void SetStopAtLeast(int stop) {
  if (g_pendingStop < stop) g_pendingStop = stop;
}

}  // namespace platform
