/*
 * Exercises three file operations on a real file system: reading a whole plain file, replacing a
 * file's contents by way of a temporary, and erasing a file. The tests use mostly relative names
 * inside a scratch directory, so its entry count shows whether a temporary was left behind. For a
 * failed replacement they check the reported step and errno value and also the target's bytes, so
 * damage to the target would show. Failures are provoked with directories, missing paths, a link
 * to a device and a file size limit.
 */
#include "platform/wholefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "test_support.h"
#include "tests/file_size_limit.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;
using Step = Replacement::Step;

// Counts one level only: a subdirectory is one entry whatever it holds, and "." and ".." are not
// listed.
size_t EntryCount() {
  return static_cast<size_t>(std::distance(fs::directory_iterator("."), fs::directory_iterator()));
}

// Each test runs in a fresh directory of its own, which is also the current directory.
class WholeFileTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
};

TEST_F(WholeFileTest, ReadWholeFileTakesOnlyAnExistingPlainFile) {
  // The explicit length of 7 keeps the NUL and "dos"; without it the string would end after "uno".
  // The name is in lower case here and read back in upper case.
  ScratchDir::Write("golded.msg", std::string("uno\0dos", 7));
  fs::create_directory("DIR.MSG");
  struct Case {
    const char* name;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"GOLDED.MSG", true, std::string("uno\0dos", 7)},
      {"MISSING.MSG", false, ""},
      {"dir.msg", false, ""},
      {"/dev/zero", false, ""},  // a device would be read without end
      {"", false, ""},
  };
  for (const Case& c : cases) {
    // Stale contents show that a failed read empties the result rather than leaving it alone.
    std::string bytes = "stale";
    EXPECT_EQ(ReadWholeFile(c.name, bytes), c.ok) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }
}

TEST_F(WholeFileTest, ReplaceFilePutsTheNewBytesInPlaceWithTheOldPermissions) {
  for (const char* temp : {"TMP2.TMP", ""}) {  // a temporary named, or one made beside
    ScratchDir::Write("old.msg", "viejo");
    ASSERT_EQ(chmod("old.msg", 0640), 0);
    const Replacement r = ReplaceFile("old.msg", temp, "nuevo");
    EXPECT_TRUE(r) << temp;
    EXPECT_EQ(ScratchDir::Read("old.msg"), "nuevo") << temp;
    EXPECT_EQ(fs::status("old.msg").permissions(), fs::perms(0640)) << temp;

    EXPECT_TRUE(ReplaceFile("new.msg", temp, "")) << temp;  // a target not there yet
    EXPECT_TRUE(fs::is_regular_file("new.msg")) << temp;
    EXPECT_EQ(EntryCount(), 2u) << temp << ": a temporary was left behind";
    // The second round needs a target that does not exist yet, too.
    fs::remove("new.msg");
  }
}

// Each failure leaves the target as it was and no temporary behind.
TEST_F(WholeFileTest, AFailedReplacementSaysWhereAndKeepsTheTarget) {
  struct Case {
    const char* name;
    std::string target, temp;
    std::function<void()> make;
    Step step;
    int error;
  } cases[] = {
      {"a directory as the target", "DIR", "TMP", [] { fs::create_directory("DIR"); },
       Step::kTarget, EISDIR},
      {"a directory as the temporary", "old.msg", "TMPDIR",
       [] { fs::create_directory("TMPDIR"); }, Step::kCreate, EISDIR},
      {"a device as the temporary", "old.msg", "FULL",
       [] { fs::create_symlink("/dev/full", "FULL"); }, Step::kCreate, EINVAL},
      {"no directory beside", "none/old.msg", "", [] {}, Step::kCreate, ENOENT},
      {"no name", "", "", [] {}, Step::kCreate, ENOENT},
  };
  for (const Case& c : cases) {
    ScratchDir::Write("old.msg", "viejo");
    c.make();
    // Taken after the obstacle is made, since that is an entry as well. For the link FULL it is 2,
    // with old.msg, and 1 is expected afterwards.
    const size_t before = EntryCount();
    const Replacement r = ReplaceFile(c.target, c.temp, "nuevo");
    EXPECT_FALSE(r) << c.name;
    EXPECT_EQ(r.failed, c.step) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_EQ(ScratchDir::Read("old.msg"), "viejo") << c.name;
    // A device named as the temporary is only a link to it, and goes.
    EXPECT_EQ(EntryCount(), before - (c.temp == "FULL")) << c.name;
    // Removing a name that is not there does no harm, so rows that made neither directory pass
    // through here too.
    for (const char* made : {"DIR", "TMPDIR"}) fs::remove(made);
  }

  // Past a file size limit the write fails.
  for (const char* temp : {"TMP2.TMP", ""}) {
    // "nuevo" has five bytes, so a limit of 3 stops the write. The target still holds "viejo" from
    // the last row of the table.
    FileSizeLimit limit(3);
    const Replacement r = ReplaceFile("old.msg", temp, "nuevo");
    EXPECT_EQ(r.failed, Step::kWrite) << temp;
    EXPECT_EQ(r.error, EFBIG) << temp;
    EXPECT_EQ(ScratchDir::Read("old.msg"), "viejo") << temp;
    EXPECT_EQ(EntryCount(), 1u) << temp;
  }
}

TEST_F(WholeFileTest, EraseRemovesAFileUnderAnyCase) {
  ScratchDir::Write("golded.msg", "viejo");
  fs::create_directory("DIR.TMP");
  EXPECT_FALSE(Erase("MISSING.TMP"));
  EXPECT_FALSE(Erase("dir.tmp"));
  EXPECT_FALSE(Erase(""));
  EXPECT_TRUE(Erase("GOLDED.MSG"));
  EXPECT_FALSE(fs::exists("golded.msg"));
  // Even the exact name fails now, as the file is gone.
  EXPECT_FALSE(Erase("golded.msg"));
  EXPECT_TRUE(fs::is_directory("DIR.TMP"));
}

}  // namespace
}  // namespace platform
