// SPDX-License-Identifier: MIT
// The PC the program runs on: screen, console, keyboard, arguments and program end.
// One machine is current at a time; the program's modules reach it through M().
//
// Errors in the process room: the program ends by a ProgramEnd (Halt, RunError, a stop
// acted upon, a fault), which only RunProgram catches before the exit chain runs. A
// failure the user must hear of, but that does not end the run, is a Tell: one line on
// standard error once the terminal is back, and exit code 1. A misuse of the room itself
// (no current machine, no exit chain) is a programming error: a line, then abort.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/screen/console.h"
#include "platform/process/display.h"
#include "platform/keys/keyboard.h"
#include "platform/process/progend.h"
#include "platform/process/runenv.h"
#include "platform/process/stop.h"
#include "platform/screen/video.h"

namespace platform {

class Machine final : private BreakAndKeys {
 public:
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Screen screen;
  Console crt{screen, *this};
  ExitState exit;
  RunEnv run;  // arguments and the program's own file
  KeyInput* keys = nullptr;
  Display* display = nullptr;
  bool ending = false;  // a stop was acted upon or the exit chain runs: no more breaks
  // Failures the user must hear of (banners that could not be stored, a font not found):
  // one Spanish line each, UTF-8, for standard error once the terminal is restored.
  std::vector<std::string> notices;

  // Adds a notice; a run that told one ends with exit code 1 instead of 0.
  void Tell(std::string line);
  // Writes the notices to `out` (standard error) and gives the exit status the run ends
  // with: `status`, or 1 for a run that would have ended with 0 and told something.
  int TellAll(int status, std::FILE* out);

  // int 16h function 00h: shows the screen, then waits for one keystroke. A pending
  // break or end request is acted upon before and after the wait. When a keystroke has
  // already come, the screen is left for the next wait that has to wait.
  Keystroke WaitKey() override;
  // Shows the buffer on the display, if there is one.
  void Update();
  // Acts upon a pending Ctrl-C, SIGTERM or SIGHUP: ends the program with code 255. Every
  // console write asks, so the question is answered here without a call.
  void CheckBreak() override {
    if (g_pendingStop != kNoStop && !ending) Stop();
  }

 private:
  [[noreturn]] void Stop();  // CheckBreak's work once a stop is pending

  Machine* previous_;
  ExitChain previousChain_;  // the chain handed in before this machine's
};

// The current machine; there must be one (a call without one is a programming error).
Machine& M();

}  // namespace platform
