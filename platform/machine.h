// The PC the program runs on: screen, console, keyboard, arguments and program end.
// One machine is current at a time; the program's modules reach it through M().
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/progend.h"
#include "platform/video.h"

namespace platform {

// Where the cell buffer is shown: the terminal backend, or nothing in tests.
class Display {
 public:
  virtual ~Display() = default;
  // Brings the terminal up to date with the buffer (and consumes its bells).
  virtual void Update(Screen& screen) = 0;
};

// Why the program must stop, set from signal handlers and acted upon by the console.
enum PendingStop : int {
  kNoStop = 0,
  kBreak = 1,      // Ctrl-C: "^C", a line end, exit code 255
  kTerminate = 2,  // SIGTERM: exit code 255, nothing written
  kHangup = 3,     // SIGHUP: exit code 255, the terminal is gone
};
extern volatile std::sig_atomic_t g_pendingStop;

class Machine {
 public:
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Screen screen;
  Console crt{*this};
  ExitState exit;
  std::vector<std::string> args;  // the program's arguments, without its name
  std::string programPath;         // the running program's file, for its data directory
  KeyInput* keys = nullptr;
  Display* display = nullptr;
  bool ending = false;  // the exit chain runs: breaks are no longer acted upon

  // int 16h function 00h: shows the screen, then waits for one keystroke. A pending
  // break or end request is acted upon before and after the wait. When a keystroke has
  // already come, the screen is left for the next wait that has to wait.
  Keystroke WaitKey();
  // Shows the buffer on the display, if there is one.
  void Update();
  // Acts upon a pending Ctrl-C, SIGTERM or SIGHUP: ends the program with code 255.
  void CheckBreak();

 private:
  Machine* previous_;
};

// The current machine.
Machine& M();

}  // namespace platform
