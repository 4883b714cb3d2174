// SPDX-License-Identifier: MIT
#include "platform/files/bytefile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_support.h"
#include "tests/support/test_machine.h"

namespace platform {
namespace {

using testing_support::Sandbox;

// Each test runs in a fresh directory of its own, which is also the current directory.
class ByteFileTest : public ::testing::Test {
 protected:
  Sandbox dir_;
};

TEST_F(ByteFileTest, SizeAndReads) {
  std::string data;
  for (int i = 0; i < 4112; ++i) data += static_cast<char>(i * 7);
  Sandbox::Write("normal.fnt", data);

  ByteFile b;
  EXPECT_EQ(b.FileSize(), 0);  // not open
  char none[4];
  EXPECT_EQ(b.BlockRead(none, 4), 0u);
  ASSERT_TRUE(b.Reset("NORMAL.FNT"));
  EXPECT_EQ(b.FileSize(), 4112);
  std::vector<char> buf(5000);
  EXPECT_EQ(b.BlockRead(buf.data(), 0), 0u);
  EXPECT_EQ(b.BlockRead(buf.data(), 16), 16u);
  EXPECT_EQ(b.BlockRead(buf.data() + 16, 5000 - 16), 4096u);  // short at the end
  EXPECT_EQ(std::string(buf.data(), 4112), data);
  EXPECT_TRUE(b.Close());
  EXPECT_FALSE(b.Close());
  EXPECT_FALSE(b.Reset("MISSING.FNT"));

  // Past 2 GiB the signed 32-bit size shows its largest value.
  int fd = open("huge", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(ftruncate(fd, off_t{3} << 30), 0);
  close(fd);
  ASSERT_TRUE(b.Reset("huge"));
  EXPECT_EQ(b.FileSize(), INT32_MAX);
}

TEST_F(ByteFileTest, ADirectoryIsNoFile) {
  std::filesystem::create_directory("DIR.FNT");
  ByteFile b;
  EXPECT_FALSE(b.Reset("dir.fnt"));
  EXPECT_EQ(b.FileSize(), 0);
}

// A font must be a regular file. A FIFO is refused at once, even with a writer ready to
// hand out its bytes piece by piece, and so is a terminal: neither can keep the start
// waiting or take the user's keys.
TEST_F(ByteFileTest, OnlyARegularFileIsAFont) {
  ASSERT_EQ(mkfifo("FIFO", 0600), 0);
  const int pty = posix_openpt(O_RDWR | O_NOCTTY);  // a terminal's slave, as the font
  ASSERT_GE(pty, 0);
  ASSERT_EQ(grantpt(pty) | unlockpt(pty), 0);
  std::filesystem::create_symlink(ptsname(pty), "TTY.FNT");
  const int status = testing_support::InChildWithin([] {
    const int writer = open("FIFO", O_RDWR | O_NONBLOCK);  // a peer that never closes
    if (write(writer, "0123456789", 10) != 10) return 9;
    int step = 0;
    for (const char* name : {"fifo", "tty.fnt", "/dev/null"}) {
      ++step;
      ByteFile b;
      char buf[4];
      if (b.Reset(name) || b.FileSize() != 0 || b.BlockRead(buf, sizeof buf) != 0) return step;
    }
    return 0;
  });
  EXPECT_EQ(status, 0) << (status == -1 ? "it waited" : "taken for a font: case " + std::to_string(status));
  close(pty);
}

}  // namespace
}  // namespace platform
