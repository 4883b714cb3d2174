// BORVANTE on a Linux terminal.
#include <csignal>
#include <cstdio>
#include <memory>

#include "platform/fdio.h"
#include "platform/machine.h"
#include "platform/terminal.h"
#include "program/borvante.h"

namespace {

platform::Terminal* g_terminal = nullptr;

// The end of a run that a fault signal cut short: the report is in the buffer.
void FinishAfterFault(int status) {
  if (g_terminal) g_terminal->Restore(platform::M().screen);
  std::fflush(stdout);
  platform::M().TellAll(status, stderr);
}

void EmergencyRestore() { platform::Terminal::RestoreActiveFromSignal(); }

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe or a file size limit makes a write fail; it must not kill the program.
  platform::IgnoreWriteSignals();

  platform::Machine machine;
  machine.run.args.assign(argv + 1, argv + argc);

  platform::Terminal terminal;
  if (!terminal.Open()) {
    std::fputs("BORVANTE: se necesita un terminal (no hay /dev/tty).\n", stderr);
    return 1;
  }
  g_terminal = &terminal;
  machine.keys = &terminal;
  machine.display = &terminal;
  machine.screen.monochrome = terminal.Monochrome();
  platform::InstallFaultHandlers(FinishAfterFault, EmergencyRestore);

  int status = platform::RunProgram([] {
    borvante::StartModules();
    auto program = std::make_unique<borvante::Borvante>();
    program->Main();
  });
  terminal.Restore(machine.screen);
  g_terminal = nullptr;
  std::fflush(stdout);
  return machine.TellAll(status, stderr);
}
