// SPDX-License-Identifier: MIT
// Program end: the run-time library's exit-procedure chain, Halt and run-time errors.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

using ExitProcedure = void (*)();

struct ErrorAddress {
  uint16_t segment = 0;
  uint16_t offset = 0;
};

// The library's end-of-program state.
struct ExitState {
  ExitProcedure ExitProc = nullptr;  // the current exit procedure; none at start
  int16_t ExitCode = 0;
  std::optional<ErrorAddress> ErrorAddr;  // set only when a run-time error ended the program
};

class Console;

// What the end of the program works on, handed in by the machine that is current: its
// end-of-program state, the console the library's error line goes to, and the flag that
// turns breaks off once the end has begun.
struct ExitChain {
  ExitState* state = nullptr;
  Console* crt = nullptr;
  bool* ending = nullptr;
};

// Makes `chain` the one that RunError, RunProgram, RunExitChain and the fault handlers
// work on, and gives the one handed in before. There must be one when they run (a call
// without one is a programming error).
ExitChain HandExitChain(ExitChain chain);

// Unwinds the program to RunProgram, which then runs the exit chain. Nothing else catches it.
struct ProgramEnd {
  int code;
};

// Ends the program with `code` through the exit chain.
[[noreturn]] void Halt(int code);

// Ends the program with run-time error `code`; the error address is the caller's.
[[noreturn]] void RunError(uint8_t code);
[[noreturn]] void RunErrorAt(uint8_t code, ErrorAddress where);

// An instruction address as the error report shows it: its offset from the program
// image's load address, split into segment (bits 16-31) and offset (bits 0-15).
ErrorAddress AddressOf(const void* pc);

// Runs `body` as the program: however it ends (returning, Halt, a run-time error) the
// exit chain runs, and the result is the process's exit status.
int RunProgram(const std::function<void()>& body);

// The library's end of program, once the program body has stopped: runs each exit
// procedure in turn, writes the library's own error line if an error address is still
// set, and gives the exit status. Used by RunProgram and by the fault-signal path.
int RunExitChain();

// Fault signals end the program as run-time errors: SIGSEGV, SIGBUS and SIGILL as 216,
// SIGFPE as 200, with the faulting instruction's address. The exit chain runs (and draws
// the report), then `finish` gets the exit status: it restores the terminal and ends the
// process. `emergency` must be async-signal-safe: it restores the terminal alone when
// the orderly way fails (a second fault, or no end within two seconds).
// Every other signal that would end the process as it stands (SIGQUIT, SIGABRT, SIGXCPU,
// SIGUSR1, SIGUSR2, SIGALRM, SIGPROF, SIGVTALRM, SIGSYS, SIGTRAP, SIGPWR, SIGIO,
// SIGSTKFLT, the real-time signals) gets `emergency`, then ends the process by that same
// signal. Those the process ignores stay ignored.
void InstallFaultHandlers(void (*finish)(int status), void (*emergency)());

}  // namespace platform
