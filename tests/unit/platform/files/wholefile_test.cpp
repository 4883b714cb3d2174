// SPDX-License-Identifier: MIT
#include "platform/files/wholefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "tests/support/test_machine.h"
#include "tests/support/file_size_limit.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::Sandbox;
using Step = Replacement::Step;

// Exercises reading a whole file, replacing one and erasing one, each on entries the test plants
// in its sandbox directory under relative names. A replacement is judged from three sides: the
// result it returns, the bytes then found under the target, and the number of directory entries,
// which gives away a temporary left behind. Failing replacements must also name the step and the
// errno. The count covers the current directory without descending, so the test that replaces a
// file in a subdirectory counts there itself.
size_t EntryCount() {
  return static_cast<size_t>(std::distance(fs::directory_iterator("."), fs::directory_iterator()));
}

// Each test runs in a fresh directory of its own, which is also the current directory.
class WholeFileTest : public ::testing::Test {
 protected:
  Sandbox dir_;
};

TEST_F(WholeFileTest, ReadWholeFileTakesOnlyAnExistingPlainFile) {
  // The explicit length of 7 keeps the NUL and the "dos" behind it; a plain literal would end at
  // "uno". A reader that stops at a NUL fails the first case.
  Sandbox::Write("golded.msg", std::string("uno\0dos", 7));
  fs::create_directory("DIR.MSG");
  ASSERT_EQ(mkfifo("FIFO.MSG", 0600), 0);
  struct Case {
    const char* name;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"GOLDED.MSG", true, std::string("uno\0dos", 7)},
      {"MISSING.MSG", false, ""},
      {"dir.msg", false, ""},
      {"/dev/zero", false, ""},  // a device would be read without end
      {"fifo.msg", false, ""},   // nor may a FIFO without a writer hold the run
      {"", false, ""},
  };
  for (const Case& c : cases) {
    // Starts out filled so that a failed read has to clear it: the refused names expect "", not
    // "stale".
    std::string bytes = "stale";
    EXPECT_EQ(ReadWholeFile(c.name, bytes), c.ok) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }
}

TEST_F(WholeFileTest, ReplaceFilePutsTheNewBytesInPlaceWithTheOldPermissions) {
  Sandbox::Write("old.msg", "viejo");
  ASSERT_EQ(chmod("old.msg", 0640), 0);
  EXPECT_TRUE(ReplaceFile("old.msg", "nuevo"));
  EXPECT_EQ(Sandbox::Read("old.msg"), "nuevo");
  EXPECT_EQ(fs::status("old.msg").permissions(), fs::perms(0640));

  const mode_t mask = umask(022);
  EXPECT_TRUE(ReplaceFile("new.msg", ""));  // a target not there yet: the umask's mode
  umask(mask);
  EXPECT_TRUE(fs::is_regular_file("new.msg"));
  EXPECT_EQ(fs::status("new.msg").permissions(), fs::perms(0644));
  EXPECT_EQ(EntryCount(), 2u) << "a temporary was left behind";
}

TEST_F(WholeFileTest, ReplaceFileThroughALinkReplacesWhatItLeadsTo) {
  fs::create_directory("real");
  Sandbox::Write("real/font.fnt", "viejo");
  fs::create_symlink("real/font.fnt", "link.fnt");
  EXPECT_TRUE(ReplaceFile("link.fnt", "nuevo"));
  EXPECT_TRUE(fs::is_symlink("link.fnt"));
  EXPECT_EQ(Sandbox::Read("real/font.fnt"), "nuevo");
  // One entry means the font alone: a temporary made beside the real file would be missed by a
  // count of the current directory.
  EXPECT_EQ(std::distance(fs::directory_iterator("real"), fs::directory_iterator()), 1);
}

// Each failure leaves the target as it was and no temporary behind.
TEST_F(WholeFileTest, AFailedReplacementSaysWhereAndKeepsTheTarget) {
  struct Case {
    const char* name;
    std::string target;
    std::function<void()> make;
    Step step;
    int error;
  } cases[] = {
      {"a directory as the target", "DIR", [] { fs::create_directory("DIR"); }, Step::kTarget, EISDIR},
      {"a device behind a link", "FULL", [] { fs::create_symlink("/dev/full", "FULL"); }, Step::kTarget,
       EINVAL},
      {"no directory beside", "none/old.msg", [] {}, Step::kCreate, ENOENT},
      {"no name", "", [] {}, Step::kCreate, ENOENT},
  };
  for (const Case& c : cases) {
    Sandbox::Write("old.msg", "viejo");
    c.make();
    // Counted after make(), because the planted entry belongs to the expected state: 2 with DIR or
    // FULL beside old.msg, 1 in the other two cases.
    const size_t before = EntryCount();
    const Replacement r = ReplaceFile(c.target, "nuevo");
    EXPECT_FALSE(r) << c.name;
    EXPECT_EQ(r.failed, c.step) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_EQ(Sandbox::Read("old.msg"), "viejo") << c.name;
    EXPECT_EQ(EntryCount(), before) << c.name;
    // Removing a name that is not there is no error, so both can go after any case. For FULL the
    // link itself is removed, not the device.
    for (const char* made : {"DIR", "FULL"}) fs::remove(made);
  }

  // Past a file size limit the write fails.
  FileSizeLimit limit(3);
  // old.msg got its five bytes before the limit was set; the five new ones go past 3, so the
  // failure falls in the write step and not in creating the file.
  const Replacement r = ReplaceFile("old.msg", "nuevo");
  EXPECT_EQ(r.failed, Step::kWrite);
  EXPECT_EQ(r.error, EFBIG);
  EXPECT_EQ(Sandbox::Read("old.msg"), "viejo");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(WholeFileTest, EraseRemovesAFileUnderAnyCase) {
  Sandbox::Write("golded.msg", "viejo");
  fs::create_directory("DIR.TMP");
  EXPECT_FALSE(Erase("MISSING.TMP"));
  EXPECT_FALSE(Erase("dir.tmp"));
  EXPECT_FALSE(Erase(""));
  EXPECT_TRUE(Erase("GOLDED.MSG"));
  EXPECT_FALSE(fs::exists("golded.msg"));
  EXPECT_FALSE(Erase("golded.msg"));
  EXPECT_TRUE(fs::is_directory("DIR.TMP"));
}

}  // namespace
}  // namespace platform
