// SPDX-License-Identifier: MIT
#include "program/msgtime.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/scratch_dir.h"

using borvante::DosUnit;
using borvante::MakeDosTimeDiffer;

namespace {

TEST(DosTime, UnitsAreTwoSecondsOfLocalTime) {
  // A moment with an even local second starts a unit, the next second shares it.
  time_t even = 1'700'000'000;
  while (DosUnit(even) == DosUnit(even - 1)) ++even;
  EXPECT_EQ(DosUnit(even + 1), DosUnit(even));
  EXPECT_EQ(DosUnit(even + 2), DosUnit(even) + 1);
}

// The new file's time moves to the next unit only when it is in the old one's.
TEST(DosTime, TheNewTimeLeavesTheOldUnit) {
  testing_support::TempDir dir{"borvante-dostime"};
  const std::string name = dir.path() + "/new";
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(::fstat(fd, &st), 0);
  const struct timespec now = st.st_mtim;

  ASSERT_TRUE(MakeDosTimeDiffer(fd, now));  // the same unit: moved on
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(DosUnit(st.st_mtim.tv_sec), DosUnit(now.tv_sec) + 1);
  EXPECT_EQ(DosUnit(st.st_mtim.tv_sec - 1), DosUnit(now.tv_sec));  // the unit's first second
  EXPECT_EQ(st.st_mtim.tv_nsec, 0);

  const struct timespec moved = st.st_mtim, earlier = {now.tv_sec - 10, 0};
  ASSERT_TRUE(MakeDosTimeDiffer(fd, earlier));  // another unit already: left alone
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, moved.tv_sec);
  ::close(fd);
}

}  // namespace
