// SPDX-License-Identifier: MIT
// Shared pieces of the fuzz targets: a scratch directory for the whole run (under TMPDIR,
// else in memory when /dev/shm is there), and a machine without a terminal.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/process/machine.h"
#include "tests/support/scratch_dir.h"

namespace fuzzing {

// Stops the run with a message libFuzzer keeps beside the crashing input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

#define FUZZ_CHECK(cond)                    \
  do {                                      \
    if (!(cond)) ::fuzzing::Fail(#cond);    \
  } while (0)

// A fresh directory that is the whole search path (PATH names it alone; the data and
// configuration directories lie inside it and are never created). The current directory
// stays, since libFuzzer's corpus paths may be relative to it.
inline const std::string& Sandbox() {
  // Kept for the whole process and removed at its exit.
  static testing_support::TempDir* const dir = [] {
    auto* made = new testing_support::TempDir(
        "borvante-fuzz", ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    ::setenv("PATH", made->path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (made->path() + "/config").c_str(), 1);
    std::atexit([] { delete dir; });
    return made;
  }();
  return dir->path();
}

// The machine the program's code reaches through M(): no keyboard, no display.
inline platform::Machine& TheMachine() {
  static platform::Machine* m = [] {
    auto* machine = new platform::Machine;  // lives for the run, like the program's own
    machine->run.programPath = Sandbox() + "/bin/borvante";
    return machine;
  }();
  platform::g_pendingStop = platform::kNoStop;
  return *m;
}

// Where `name` lies in the scratch directory.
inline std::string InSandbox(std::string_view name) { return Sandbox() + "/" + std::string(name); }

// Writes `bytes` to `name` in the scratch directory, replacing what was there.
inline void PutFile(std::string_view name, const uint8_t* bytes, size_t size) {
  const std::string path = InSandbox(name);
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot create the input file");
  size_t done = 0;
  while (done < size) {
    const ssize_t w = ::write(fd, bytes + done, size - done);
    if (w <= 0) Fail("cannot write the input file");
    done += static_cast<size_t>(w);
  }
  ::close(fd);
}

}  // namespace fuzzing
