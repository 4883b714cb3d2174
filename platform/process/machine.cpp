// SPDX-License-Identifier: MIT
#include "platform/process/machine.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform {

namespace {
Machine* g_current = nullptr;
}

// The exit chain works on the current machine's state, console and flag.
Machine::Machine()
    : previous_(g_current), previousChain_(HandExitChain({&exit, &crt, &ending})) {
  g_current = this;
}

Machine::~Machine() {
  HandExitChain(previousChain_);
  g_current = previous_;
}

Machine& M() {
  if (!g_current) {
    std::fputs("borvante: internal error: no machine is current\n", stderr);
    std::abort();
  }
  return *g_current;
}

void Machine::Tell(std::string line) {
  // The same failure in every pass is told once.
  for (const std::string& told : notices)
    if (told == line) return;
  notices.push_back(std::move(line));
}

int Machine::TellAll(int status, std::FILE* out) {
  for (const std::string& line : notices) std::fprintf(out, "borvante: %s\n", line.c_str());
  std::fflush(out);
  return status == 0 && !notices.empty() ? 1 : status;
}

void Machine::Update() {
  if (display) display->Update(screen);
}

// The stop stays pending on the way out: a file that would keep the exit chain waiting
// (a FIFO nobody reads) gives up at once instead of waiting for another Ctrl-C.
void Machine::Stop() {
  const int stop = g_pendingStop;
  ending = true;  // the echo below is a console write too
  if (stop == kBreak) {
    crt.Write("^C");
    crt.WriteLn();
  }
  Halt(255);
}

Keystroke Machine::WaitKey() {
  for (;;) {
    CheckBreak();
    // Keys typed ahead or pasted are taken first and the screen shown once they are
    // done: a slow link gets the last state, not every step on the way.
    if (!keys || !keys->KeyReady()) Update();
    if (!keys) {
      g_pendingStop = kHangup;  // no keyboard at all: nothing will ever come
      continue;
    }
    if (std::optional<Keystroke> k = keys->WaitKey()) {
      CheckBreak();
      return *k;
    }
  }
}

}  // namespace platform
