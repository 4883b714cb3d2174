// SPDX-License-Identifier: MIT
// A pseudo-terminal of the test's own, apart from the program's: a terminal to plant
// where a file is expected, or to be standard output, and to read what reached it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace testing_support {

struct SparePty {
  int master = -1, slave = -1;
  std::string name;  // the slave's path, empty when none could be had

  SparePty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
      name = ::ptsname(master);
      slave = ::open(name.c_str(), O_RDWR | O_NOCTTY);
    }
    if (slave < 0) name.clear();
    if (master >= 0) ::fcntl(master, F_SETFL, O_NONBLOCK);
  }
  ~SparePty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  SparePty(const SparePty&) = delete;
  SparePty& operator=(const SparePty&) = delete;

  // What reached the terminal, waiting up to `waitMs` for the first bytes.
  std::string Received(int waitMs = 0) const {
    pollfd p{master, POLLIN, 0};
    ::poll(&p, 1, waitMs);
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(master, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    return got;
  }
};

}  // namespace testing_support
