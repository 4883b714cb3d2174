// SPDX-License-Identifier: MIT
#include "program/msgtime.h"

#include <fcntl.h>

namespace borvante {

namespace {

// Local time's offset from UTC at `t`, in seconds.
long OffsetAt(time_t t) {
  struct tm local;
  return localtime_r(&t, &local) ? local.tm_gmtoff : 0;
}

// Halving that rounds down, for times before 1970 too.
int64_t Half(int64_t s) { return s >= 0 ? s / 2 : -((1 - s) / 2); }

}  // namespace

int64_t DosUnit(time_t t) { return Half(static_cast<int64_t>(t) + OffsetAt(t)); }

bool MakeDosTimeDiffer(int fd, const struct timespec& old) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  const int64_t unit = DosUnit(old.tv_sec);
  if (DosUnit(st.st_mtim.tv_sec) != unit) return true;
  const long offset = OffsetAt(old.tv_sec);
  const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>((unit + 1) * 2 - offset), 0}};
  return ::futimens(fd, times) == 0;
}

}  // namespace borvante
