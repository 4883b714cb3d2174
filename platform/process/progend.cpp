// SPDX-License-Identifier: MIT
#include "platform/process/progend.h"

#include <dlfcn.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/screen/console.h"

extern "C" const char __executable_start;  // the load address of the program image (GNU ld)

namespace platform {

namespace {

ExitChain g_chain;

// The chain handed in; its state, console and flag are all set.
const ExitChain& Chain() {
  if (!g_chain.state || !g_chain.crt || !g_chain.ending) {
    std::fputs("borvante: internal error: no exit chain was handed in\n", stderr);
    std::abort();
  }
  return g_chain;
}

}  // namespace

ExitChain HandExitChain(ExitChain chain) {
  const ExitChain before = g_chain;
  g_chain = chain;
  return before;
}

void Halt(int code) { throw ProgramEnd{code}; }

void RunErrorAt(uint8_t code, ErrorAddress where) {
  Chain().state->ErrorAddr = where;
  throw ProgramEnd{code};
}

[[gnu::noinline]] void RunError(uint8_t code) {
  RunErrorAt(code, AddressOf(__builtin_return_address(0)));
}

ErrorAddress AddressOf(const void* pc) {
  auto base = reinterpret_cast<uintptr_t>(&__executable_start);
  Dl_info info{};
  if (dladdr(pc, &info) != 0 && info.dli_fbase) base = reinterpret_cast<uintptr_t>(info.dli_fbase);
  uintptr_t off = reinterpret_cast<uintptr_t>(pc) - base;
  return {static_cast<uint16_t>(off >> 16), static_cast<uint16_t>(off)};
}

static std::string Hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

int RunExitChain() {
  const ExitChain& chain = Chain();
  ExitState& exit = *chain.state;
  *chain.ending = true;
  while (ExitProcedure p = exit.ExitProc) {
    exit.ExitProc = nullptr;
    try {
      p();
    } catch (const ProgramEnd& e) {
      // A Halt inside an exit procedure sets the code; the chain goes on.
      exit.ExitCode = static_cast<int16_t>(e.code);
    }
  }
  if (exit.ErrorAddr) {
    const ErrorAddress a = *exit.ErrorAddr;
    chain.crt->WriteLn("Runtime error " + std::to_string(exit.ExitCode) + " at " + Hex4(a.segment) +
                       ":" + Hex4(a.offset) + ".");
  }
  return exit.ExitCode & 0xFF;
}

int RunProgram(const std::function<void()>& body) {
  ExitState& exit = *Chain().state;
  try {
    body();
    exit.ExitCode = 0;
  } catch (const ProgramEnd& e) {
    exit.ExitCode = static_cast<int16_t>(e.code);
  } catch (const std::bad_alloc&) {
    // The heap gave out somewhere the program did not ask for memory itself.
    exit.ExitCode = 203;
    exit.ErrorAddr = ErrorAddress{};
  }
  return RunExitChain();
}

namespace {

void (*g_finish)(int) = nullptr;
void (*g_emergency)() = nullptr;
volatile std::sig_atomic_t g_faults = 0;
volatile std::sig_atomic_t g_faultStatus = 216;

[[noreturn]] void EmergencyEnd() {
  if (g_emergency) g_emergency();
  _exit(g_faultStatus);
}

void OnWatchdog(int) { EmergencyEnd(); }

void OnFault(int sig, siginfo_t* info, void* context) {
  g_faultStatus = sig == SIGFPE ? 200 : 216;
  if (g_faults != 0) EmergencyEnd();  // faulted again while reporting
  g_faults = 1;
  signal(SIGALRM, OnWatchdog);
  alarm(2);  // a lock the fault left held must not hang the report

  const void* pc = info ? info->si_addr : nullptr;
#if defined(__x86_64__)
  if (context) pc = reinterpret_cast<const void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  if (context) pc = reinterpret_cast<const void*>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#endif
  ExitState& exit = *Chain().state;
  exit.ExitCode = static_cast<int16_t>(g_faultStatus);
  exit.ErrorAddr = AddressOf(pc);
  int status = RunExitChain();
  if (g_finish) g_finish(status);
  _exit(status);
}

// Any other signal whose default action ends the process: the terminal is put back,
// then the same signal, with its default action again (SA_RESETHAND), ends the process,
// so the parent sees what ended it.
void OnEndSignal(int sig) {
  if (g_emergency) g_emergency();
  raise(sig);  // pending while this handler runs; let in at once below
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  _exit(128 + sig);  // not reached unless someone put another action in place
}

// The signals OnEndSignal answers. SIGINT, SIGTERM and SIGHUP end the program in order
// instead; SIGPIPE and SIGXFSZ are ignored, so a write fails instead; SIGKILL and SIGSTOP
// cannot be caught.
std::vector<int> EndSignals() {
  std::vector<int> sigs = {SIGQUIT,   SIGABRT, SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGPROF,
                           SIGVTALRM, SIGSYS,  SIGTRAP, SIGPWR,  SIGIO,   SIGSTKFLT};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigs.push_back(sig);
  return sigs;
}

}  // namespace

void InstallFaultHandlers(void (*finish)(int status), void (*emergency)()) {
  g_finish = finish;
  g_emergency = emergency;
  // Its own stack, so a stack overflow can still be reported.
  static char altStack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = OnFault;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(sig, &sa, nullptr);

  struct sigaction end {};
  end.sa_handler = OnEndSignal;
  end.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigfillset(&end.sa_mask);  // nothing else runs while the terminal is put back
  // A signal the program was started with ignored (nohup, a job's setting) stays so. It
  // is put back right after the swap, which also tells the old action: asking first would
  // cost a second call for each of these forty-odd signals. Blocked meanwhile, one that
  // comes in between is dropped when it is ignored again, as it would have been.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  for (int sig : EndSignals()) {
    struct sigaction old {};
    if (sigaction(sig, &end, &old) == 0 && old.sa_handler == SIG_IGN) sigaction(sig, &old, nullptr);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace platform
