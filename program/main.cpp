// SPDX-License-Identifier: MIT
// BORVANTE on a Linux terminal.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/fdio.h"
#include "platform/process/machine.h"
#include "platform/tty/terminal.h"
#include "platform/tty/terminal_env.h"
#include "program/borvante.h"
#include "program/usage.h"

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

  std::vector<std::string> args(argv + 1, argv + argc);
  // --help, --version and a wrong "--" option are answered without a terminal, before
  // anything is drawn or any file is looked at.
  if (const borvante::CommandLineRequest request = borvante::ReadRequest(args);
      request.request != borvante::Request::kRun) {
    platform::RunEnv run;
    run.invokedAs = argc > 0 ? argv[0] : "";
    return borvante::Answer(request, borvante::SpanishMessages(), run.DataDir(), stdout, stderr);
  }

  const std::vector<std::string> ignored = borvante::IgnoredArguments(args);
  platform::Machine machine;
  machine.run.args = std::move(args);
  machine.run.invokedAs = argc > 0 ? argv[0] : "";  // the data directory's clue without /proc

  // A terminal whose entry says it cannot move the cursor would get full-screen
  // sequences it cannot show: it is refused before the terminal is touched.
  const platform::TerminalEnv env = platform::TerminalEnv::FromProcess();
  if (env.CannotAddress()) {
    if (borvante::ProgramSpeaksSpanish())
      std::fprintf(stderr,
                   "borvante: el terminal «%s» no puede mostrar la pantalla (su entrada de terminfo no "
                   "tiene direccionamiento del cursor).\n",
                   env.term.c_str());
    else
      std::fprintf(stderr,
                   "borvante: the terminal '%s' cannot show the screen (its terminfo entry has no cursor "
                   "addressing).\n",
                   env.term.c_str());
    return 1;
  }
  platform::Terminal terminal;
  if (!terminal.Open(env)) {
    std::fputs(borvante::NoTerminalText(borvante::ProgramSpeaksSpanish()).c_str(), stderr);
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
  // What it did not understand is told, and changes nothing else (not the exit status).
  if (!ignored.empty()) std::fputs(borvante::IgnoredArgumentsText(ignored, borvante::ProgramSpeaksSpanish()).c_str(), stderr);
  return machine.TellAll(status, stderr);
}
