// SPDX-License-Identifier: MIT
// The password database for the statically linked programs: /etc/passwd read directly.
// A static C library can reach the system's other sources (NSS) only through the shared
// libraries of the very version it was built with, and the linker warns of it; the
// programs ask only for their user's home directory, and only when HOME is not set.
// Linked in place of getpwuid with -Wl,--wrap=getpwuid; unused otherwise.
#include <pwd.h>
#include <sys/types.h>

#include <cstdio>

extern "C" struct passwd* __wrap_getpwuid(uid_t uid) {
  std::FILE* f = std::fopen("/etc/passwd", "re");
  if (!f) return nullptr;
  struct passwd* found = nullptr;
  while (struct passwd* p = ::fgetpwent(f))
    if (p->pw_uid == uid) {
      found = p;  // fgetpwent's own storage, which outlives the file
      break;
    }
  std::fclose(f);
  return found;
}
