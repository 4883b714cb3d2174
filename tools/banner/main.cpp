// SPDX-License-Identifier: MIT
// borvante-banner: BORVANTE's lettering for scripts, pipes, chats and mail.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "borvante_version.h"
#include "platform/files/fdio.h"
#include "platform/lang/codeset.h"
#include "tools/banner/answers.h"
#include "tools/banner/messages.h"
#include "tools/banner/options.h"
#include "tools/banner/run.h"

namespace {

int Main(int argc, char** argv, bannertool::Lang lang) {
  const bannertool::Parsed parsed = bannertool::ParseArgs(argc, argv, lang);
  switch (parsed.action) {
    case bannertool::Action::kHelp:
      std::fputs(borvante::InMessageCodeset(bannertool::Say(lang, bannertool::Msg::kUsage)).c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case bannertool::Action::kVersion:
      std::fputs("borvante-banner " BORVANTE_PORT_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case bannertool::Action::kUsageError:
      std::fputs(bannertool::ErrLine(parsed.error).c_str(), stderr);
      return 2;
    case bannertool::Action::kInfo:
    case bannertool::Action::kList:
    case bannertool::Action::kRun: break;
  }
  platform::RunEnv run;
  run.programPath = argv[0];  // its data directory is share/borvante beside its bin
  std::string err;
  int status = 0;
  if (parsed.action == bannertool::Action::kRun) {
    status = bannertool::Run(parsed.options, lang, run, STDIN_FILENO, STDOUT_FILENO, err);
  } else {
    std::string out;
    if (parsed.action == bannertool::Action::kInfo)
      out = borvante::InMessageCodeset(bannertool::InfoText(parsed.options, lang, run, STDOUT_FILENO));
    else
      status = bannertool::ListFonts(lang, run, out, err);
    std::fputs(out.c_str(), stdout);
    if (std::fflush(stdout) != 0 && status == 0) status = 1;
  }
  std::fputs(err.c_str(), stderr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (| head -1) makes a write fail with EPIPE, and the run ends
  // quietly, instead of the signal ending it.
  platform::IgnoreWriteSignals();
  const bannertool::Lang lang = bannertool::LangFromEnv();
  // Made before anything is drawn: when memory runs out, telling it needs none.
  const std::string outOfMemory = bannertool::ErrLine(bannertool::Say(lang, bannertool::Msg::kOutOfMemory));
  try {
    return Main(argc, argv, lang);
  } catch (const std::bad_alloc&) {
    platform::WriteAll(STDERR_FILENO, outOfMemory.data(), outOfMemory.size());
  } catch (const std::exception& e) {
    std::fputs(bannertool::ErrLine(bannertool::Say(lang, bannertool::Msg::kFailed) + " (" + e.what() + ")").c_str(),
               stderr);
  } catch (...) {
    std::fputs(bannertool::ErrLine(bannertool::Say(lang, bannertool::Msg::kFailed)).c_str(), stderr);
  }
  return 1;
}
