// SPDX-License-Identifier: MIT
// What every part of the pty bench uses: its arguments, the texts it types, medians and
// CPU times, pseudo-terminals, temporary files and directories, and a spawn without a copy
// of the bench.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/encoder.h"
#include "bench/shim.h"
#include "bench/vt_screen.h"
#include "tests/support/pty/harness.h"

namespace ptybench {

using Clock = std::chrono::steady_clock;
using e2e::Ms;

// Texts of the box's size, as a Spanish user types them (the box holds nine characters).
inline const std::vector<std::string> kTexts = {"Hola", "BORVANTE", "A\xC3\xB1o 1994", "\xC2\xBFQu\xC3\xA9 tal?"};

struct Args {
  std::string bin = BORVANTE_BIN;
  std::string shim = BORVANTE_SHIM;
  std::string figlet = "/usr/bin/figlet";
  std::string timeBin = "/usr/bin/time";
  std::string strace = "/usr/bin/strace";
  std::string dialog = "/usr/bin/dialog";
  // The program as a default build links it (statically), on which the start-up and memory
  // figures are judged; the shim's runs need `bin` linked dynamically. Empty: `bin` for all.
  std::string builtBin;
  int passes = 2000;
  int runs = 15;
  bool strict = false;  // a failed target is a failed run
  bool startOnly = false;  // only the start-up figures, for quick comparisons while tuning
  bool trafficOnly = false;  // only the terminal traffic, e.g. to compare TERMs
  std::string term = "xterm-256color";  // the terminfo entry the traffic runs under
};

double MsOf(Clock::duration d);
double Median(std::vector<double> v);
double TvMs(const timeval& t);
// User and system time together.
double CpuMs(const rusage& r);
// The resources of every child waited for so far.
rusage Children();
// The text split into its UTF-8 characters, one key each.
std::vector<std::string> Utf8Chars(const std::string& s);

// A pseudo-terminal of 80 x 25.
void OpenPty(int& master, int& slave);

// A file of the bench's own in /tmp, gone with the object.
class TempFile {
 public:
  explicit TempFile(const char* tag) {
    std::string tmpl = std::string("/tmp/borvante-bench-") + tag + "-XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) throw std::runtime_error("mkstemp " + tmpl);
    close(fd);
    path_ = tmpl;
  }
  ~TempFile() { unlink(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadAll(const std::string& path);

// What GNU time -f %M wrote: the peak resident set in KiB.
long PeakKb(const std::string& path);

// Starts a program without copying this process (posix_spawn, a vfork underneath): the
// child's CPU is then its own, not also the undoing of a copy of the bench at its exec.
// The start-up targets (start to exit beside figlet HOLA) need that; the tests, the pty
// harness and the other benches start their children with testing_support::Spawn.
pid_t Spawn(char* const* argv, char* const* envp, const posix_spawn_file_actions_t& actions,
            const posix_spawnattr_t* attrs);

// A directory of its own in /tmp with `files` empty files, gone with the object.
class TempDir {
 public:
  explicit TempDir(const char* tag, int files = 0) {
    std::string tmpl = std::string("/tmp/borvante-bench-") + tag + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp " + tmpl);
    path_ = tmpl;
    for (int i = 0; i < files; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/file%05d.txt", i);
      int fd = open((path_ + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0) throw std::runtime_error("cannot fill " + path_);
      close(fd);
    }
  }
  ~TempDir() {
    const std::string clean = "rm -rf '" + path_ + "'";
    if (std::system(clean.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path_.c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace ptybench
