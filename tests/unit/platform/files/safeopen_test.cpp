// SPDX-License-Identifier: MIT
// The output file in a directory shared with others: links planted by another user are
// not followed, nothing is created through a link, and a refusal says why.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/files/safeopen.h"
#include "platform/files/textfile.h"
#include "platform/files/wholefile.h"
#include "tests/support/test_machine.h"
#include "tests/support/other_user.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::Sandbox;

constexpr uid_t kOther = 65534;  // nobody: the second user
const std::string kVictim = "old\r\n\x1A";  // a final ^Z, which an append would cut

// A scratch directory others may pass through, holding "shared" (sticky, writable by
// all, like /tmp) and "victim/target.txt", a file of the user's that must stay as it is.
class SharedDir : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chmod(".", 0711), 0);
    fs::create_directory("shared");
    ASSERT_EQ(chmod("shared", 01777), 0);
    Sandbox::Write("victim/target.txt", kVictim);
    Sandbox::Write("rootonly/.keep", "");
    ASSERT_EQ(chmod("rootonly", 0700), 0);
  }
  std::string Here(const std::string& name) const { return (dir_.path() / name).string(); }
  // A symbolic link at `at` to `target`, made by user `owner`.
  testing::AssertionResult Plant(uid_t owner, const std::string& target, const std::string& at) {
    const std::string where = Here(at);
    const bool ok = owner == geteuid() ? symlink(target.c_str(), where.c_str()) == 0
                                       : testing_support::AsUserSucceeds(owner, [&] { return symlink(target.c_str(), where.c_str()) == 0; });
    if (ok) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "could not plant " << at;
  }
  Sandbox dir_;
};

TEST_F(SharedDir, ALinkOfAnotherUserInAStickyDirectoryIsNotFollowed) {
  const uid_t me = geteuid();
  struct Case {
    const char* what;
    std::string link, name;  // where the link stands, and the name the program opens
    mode_t mode;             // of the shared directory
    uid_t dirOwner, linkOwner;
    bool followed;
  };
  const Case cases[] = {
      {"another user's link", "shared/BORVANTE.TXT", "shared/BORVANTE.TXT", 01777, me, kOther, false},
      {"another user's link, found ignoring case", "shared/borvante.txt", "shared/BORVANTE.TXT", 01777, me,
       kOther, false},
      {"the user's own link", "shared/BORVANTE.TXT", "shared/BORVANTE.TXT", 01777, me, me, true},
      {"the directory owner's link", "shared/BORVANTE.TXT", "shared/BORVANTE.TXT", 01777, kOther, kOther, true},
      {"no sticky bit", "shared/BORVANTE.TXT", "shared/BORVANTE.TXT", 0777, me, kOther, true},
      {"not writable by others", "shared/BORVANTE.TXT", "shared/BORVANTE.TXT", 01775, me, kOther, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if ((c.linkOwner != me || c.dirOwner != me) && me != 0) {
      std::printf("skipped (needs root to be a second user): %s\n", c.what);
      continue;
    }
    Sandbox::Write("victim/target.txt", kVictim);
    ASSERT_EQ(chown("shared", me, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod("shared", 01777), 0);
    ASSERT_TRUE(Plant(c.linkOwner, Here("victim/target.txt"), c.link));
    ASSERT_EQ(chown("shared", c.dirOwner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod("shared", c.mode), 0);

    TextFile t;
    t.Assign(c.name);
    EXPECT_EQ(t.Append(), c.followed);
    if (c.followed) {
      EXPECT_TRUE(t.Write("N"));
      EXPECT_TRUE(t.Close());
      EXPECT_EQ(Sandbox::Read("victim/target.txt"), "old\r\nN");
    } else {
      EXPECT_EQ(t.LastError(), EPERM);
      EXPECT_FALSE(t.Rewrite());  // creating instead is refused just the same
      EXPECT_EQ(t.LastError(), EPERM);
      EXPECT_EQ(Sandbox::Read("victim/target.txt"), kVictim);  // no ^Z cut, no byte added
    }
    fs::remove(c.link);
  }
}

TEST_F(SharedDir, NothingIsCreatedThroughALink) {
  const bool root = geteuid() == 0;
  struct Case {
    const char* what;
    uid_t owner;
    std::string link, target, name;
    int error;  // of the failed creation
  };
  const Case cases[] = {
      // A root run must not create a file in a directory only root may write to.
      {"a link that leads nowhere", geteuid(), "BORVANTE.TXT", Here("rootonly/new.txt"), "BORVANTE.TXT", EEXIST},
      {"another user's link that leads nowhere", kOther, "shared/BORVANTE.TXT", Here("rootonly/new.txt"),
       "shared/BORVANTE.TXT", EPERM},
      {"another user's link on the way", kOther, "shared/dir", Here("rootonly"), "shared/dir/new.txt", EPERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != geteuid() && !root) {
      std::printf("skipped (needs root to be a second user): %s\n", c.what);
      continue;
    }
    ASSERT_TRUE(Plant(c.owner, c.target, c.link));
    TextFile t;
    t.Assign(c.name);
    EXPECT_FALSE(t.Append());
    EXPECT_FALSE(t.Rewrite());
    EXPECT_EQ(t.LastError(), c.error);
    EXPECT_FALSE(fs::exists("rootonly/new.txt"));
    fs::remove(c.link);
  }
}

// Files put in place in one piece (the font tool's outputs) are reached by the same walk:
// another user's link in a shared directory is refused at whatever level it stands, and
// nothing is made beyond it.
TEST_F(SharedDir, WholeFileWritesWalkEveryLevelOfThePath) {
  const uid_t me = geteuid();
  fs::create_directory("mine");
  struct Case {
    const char* what;
    uid_t owner;           // of the link shared/dir, to victim
    std::string name;      // the file written
    bool makeDirs;
    int error;             // 0: written
    std::string written;   // where it lands
  };
  const Case cases[] = {
      {"another user's link on the way", kOther, "shared/dir/target.txt", false, EPERM, ""},
      {"another user's link on the way, directories to make", kOther, "shared/dir/new/F", true, EPERM, ""},
      {"another user's link, last", kOther, "shared/dir", false, EPERM, ""},
      {"the user's own link on the way", me, "shared/dir/target.txt", false, 0, "victim/target.txt"},
      {"directories made on the way", me, "mine/a/b/F", true, 0, "mine/a/b/F"},
      {"a missing directory not made", me, "mine/c/F", false, ENOENT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != me && me != 0) {
      std::printf("skipped (needs root to be a second user): %s\n", c.what);
      continue;
    }
    Sandbox::Write("victim/target.txt", kVictim);
    ASSERT_TRUE(Plant(c.owner, c.name == "shared/dir" ? Here("victim/target.txt") : Here("victim"), "shared/dir"));
    FilePlace place;
    const bool found = LocateForWriting(c.name, place, c.makeDirs);
    EXPECT_EQ(found ? 0 : errno, c.error);
    if (found) {
      EXPECT_TRUE(ReplaceFileAt(place, "NEW"));
    }
    if (!c.written.empty()) {
      EXPECT_EQ(Sandbox::Read(c.written), "NEW");
    }
    if (c.written != "victim/target.txt") {
      EXPECT_EQ(Sandbox::Read("victim/target.txt"), kVictim);
    }
    EXPECT_FALSE(fs::exists("victim/new"));
    fs::remove(Here("shared/dir"));
  }
}

TEST_F(SharedDir, LinksOfTheUsersOwnAreFollowedAsEver) {
  fs::create_directory("real");
  ASSERT_TRUE(Plant(geteuid(), "real", "dir"));            // a directory on the way
  ASSERT_TRUE(Plant(geteuid(), "../victim/target.txt", "real/out.txt"));  // relative, with ".."
  TextFile t;
  t.Assign("DIR/OUT.TXT");  // matched ignoring case, through both links
  ASSERT_TRUE(t.Append());
  EXPECT_TRUE(t.Write("N"));
  EXPECT_TRUE(t.Close());
  EXPECT_EQ(Sandbox::Read("victim/target.txt"), "old\r\nN");

  // /dev/stdout leads through /proc's link to the open pipe.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int saved = dup(STDOUT_FILENO);
  dup2(fds[1], STDOUT_FILENO);
  t.Assign("/DEV/STDOUT");  // as the command line gives it
  const bool piped = t.Rewrite() && t.Write("P") && t.Close();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(fds[1]);
  char got[4] = {};
  EXPECT_TRUE(piped);
  EXPECT_EQ(read(fds[0], got, sizeof got), 1);
  EXPECT_EQ(got[0], 'P');
  close(fds[0]);

  ASSERT_TRUE(Plant(geteuid(), "loop2", "loop1"));
  ASSERT_TRUE(Plant(geteuid(), "loop1", "loop2"));
  t.Assign("loop1");
  EXPECT_FALSE(t.Rewrite());
  EXPECT_EQ(t.LastError(), ELOOP);
}

}  // namespace
}  // namespace platform
