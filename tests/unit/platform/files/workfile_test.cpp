// SPDX-License-Identifier: MIT
#include "platform/files/workfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/files/fdio.h"
#include "tests/support/other_user.h"
#include "tests/support/test_machine.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::Sandbox;

// Checks opening, creating, locating, erasing and replacing files one primitive at a time, with
// planted entries, links and owners as the cases. Functions that take a directory descriptor get
// AT_FDCWD, so their names resolve in the sandbox. The last test joins the steps: LocateFile fills
// a FilePlace, NewVersion starts from that place and the old file's stat, the bytes go to its
// descriptor, and Commit puts them under the name. The listing is sorted because directory order
// is unspecified, which lets a test compare all the names at once and notice a leftover.
std::vector<std::string> Entries(const fs::path& dir = ".") {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class WorkFileTest : public ::testing::Test {
 protected:
  Sandbox dir_;
};

TEST_F(WorkFileTest, OpenPlainFileTakesOnlyARegularFileAndNeverWaits) {
  Sandbox::Write("plain", "x");
  fs::create_directory("dir");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);  // no writer: a blocking open would wait for ever
  fs::create_symlink("plain", "link");
  // The same link opens with plain O_RDONLY and gives ELOOP with O_NOFOLLOW, so the caller's flags
  // decide about a final link. A bare open() for reading succeeds on a directory and on /dev/null,
  // so EISDIR and EINVAL have to come from a look at the file's type.
  struct Case {
    const char* name;
    int flags;
    int error;  // 0: opened
  } cases[] = {
      {"plain", O_RDONLY, 0},          {"plain", O_RDWR | O_APPEND, 0}, {"link", O_RDONLY, 0},
      {"link", O_RDONLY | O_NOFOLLOW, ELOOP}, {"dir", O_RDONLY, EISDIR},     {"fifo", O_RDONLY, EINVAL},
      {"/dev/null", O_RDONLY, EINVAL}, {"missing", O_RDONLY, ENOENT},   {"", O_RDONLY, ENOENT},
  };
  for (const Case& c : cases) {
    struct stat st;
    // Cleared so that an errno left by the case before cannot satisfy the comparison below.
    errno = 0;
    const int fd = OpenPlainFile(AT_FDCWD, c.name, c.flags, st);
    if (c.error == 0) {
      ASSERT_GE(fd, 0) << c.name;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
      // O_NONBLOCK keeps an open from waiting on a FIFO, but the caller must get a descriptor
      // without it.
      EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.name << ": left non-blocking";
      close(fd);
    } else {
      EXPECT_EQ(fd, -1) << c.name;
      EXPECT_EQ(errno, c.error) << c.name;
    }
  }
}

// Whatever is there under the name stays as it was: nothing is opened through it.
TEST_F(WorkFileTest, CreateOwnFileNeverTakesAnExistingEntry) {
  Sandbox::Write("target", "keep");
  struct Case {
    const char* kind;
    std::function<void()> plant;
  } cases[] = {
      {"a file", [] { Sandbox::Write("TMP.TMP", "theirs"); }},
      {"a link to a file", [] { fs::create_symlink("target", "TMP.TMP"); }},
      {"a link to nothing", [] { fs::create_symlink("new-file", "TMP.TMP"); }},
      {"a hard link", [] { fs::create_hard_link("target", "TMP.TMP"); }},
      {"a FIFO", [] { mkfifo("TMP.TMP", 0666); }},
      {"a directory", [] { fs::create_directory("TMP.TMP"); }},
  };
  for (const Case& c : cases) {
    c.plant();
    struct stat before, after;
    // lstat looks at the entry itself: stat would follow the links and would fail on the one that
    // leads to nothing.
    ASSERT_EQ(lstat("TMP.TMP", &before), 0);
    errno = 0;
    EXPECT_EQ(CreateOwnFile(AT_FDCWD, "TMP.TMP"), -1) << c.kind;
    EXPECT_EQ(errno, EEXIST) << c.kind;
    ASSERT_EQ(lstat("TMP.TMP", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.kind;
    EXPECT_EQ(after.st_size, before.st_size) << c.kind;
    EXPECT_EQ(Sandbox::Read("target"), "keep") << c.kind;
    // Creating through the dangling link would make new-file appear, even though the link itself
    // stayed unchanged.
    EXPECT_FALSE(fs::exists("new-file")) << c.kind;
    fs::remove_all("TMP.TMP");
  }

  const mode_t mask = umask(0);  // private whatever the umask lets through
  const int fd = CreateOwnFile(AT_FDCWD, "TMP.TMP");
  std::string first, second;
  const int named = CreateOwnFileNamed(AT_FDCWD, "TMP", ".TMP", first);
  close(CreateOwnFileNamed(AT_FDCWD, "TMP", ".TMP", second));
  // The mask belongs to the whole process, so it is restored before the first ASSERT, which would
  // leave the function and let later tests run with a mask of 0.
  umask(mask);
  ASSERT_GE(fd, 0);
  ASSERT_GE(named, 0);
  close(fd);
  close(named);
  EXPECT_TRUE(std::regex_match(first, std::regex("TMP[A-Z0-9]{10}\\.TMP"))) << first;
  EXPECT_NE(first, second);
  for (const std::string& name : {std::string("TMP.TMP"), first, second})
    EXPECT_EQ(fs::status(name).permissions(), fs::perms(0600)) << name;
}

TEST_F(WorkFileTest, EraseIfSameLeavesAnotherFileUnderTheName) {
  OwnFile own;
  ASSERT_TRUE(own.Hold(CreateOwnFile(AT_FDCWD, "TMP.TMP")));
  // From here own.id belongs to "moved" while a new file takes the old name. Both exist at the
  // same time, so they cannot share an inode number, and the identity tells them apart.
  fs::rename("TMP.TMP", "moved");
  Sandbox::Write("TMP.TMP", "theirs");
  EXPECT_FALSE(EraseIfSame(AT_FDCWD, "TMP.TMP", own.id));
  EXPECT_EQ(Sandbox::Read("TMP.TMP"), "theirs");
  EXPECT_FALSE(EraseIfSame(AT_FDCWD, "missing", own.id));
  // The identity decides, not the name the file was created under: it is erased under its new one.
  EXPECT_TRUE(EraseIfSame(AT_FDCWD, "moved", own.id));
  EXPECT_EQ(Entries(), std::vector<std::string>{"TMP.TMP"});
}

// The place is the directory and name of the entry the links end at.
TEST_F(WorkFileTest, LocateFileFollowsLinksToWhereTheFileIs) {
  fs::create_directories("a/b");
  Sandbox::Write("a/b/real", "x");
  fs::create_symlink("b/real", "a/rel");                // relative to its own directory
  // Two hops: chain gives a/rel, whose text b/real counts from a, so the place is directory a/b
  // and name real. Taken from the current directory, b/real would not exist.
  fs::create_symlink("a/rel", "chain");                 // a link to a link
  fs::create_symlink(fs::absolute("a/b/real"), "abs");  // absolute
  fs::create_symlink("a/b/none", "dangling");           // the place of a file not there yet
  fs::create_symlink("loop", "loop");
  // A last component that does not exist still has a place, as with plain and dangling, but a
  // missing directory on the way is ENOENT. A path ending in a slash leaves no file name, hence
  // EISDIR.
  struct Case {
    const char* path;
    const char* dir;  // expected directory, relative to here; null: fails
    const char* name;
    int error;
  } cases[] = {
      {"plain", ".", "plain", 0},      {"a/b/real", "a/b", "real", 0}, {"chain", "a/b", "real", 0},
      {"abs", "a/b", "real", 0},       {"dangling", "a/b", "none", 0}, {"loop", nullptr, "", ELOOP},
      {"a/b/", nullptr, "", EISDIR},   {"none/x", nullptr, "", ENOENT}, {"", nullptr, "", ENOENT},
  };
  for (const Case& c : cases) {
    FilePlace place;
    errno = 0;
    const bool ok = LocateFile(c.path, place);
    EXPECT_EQ(ok, c.dir != nullptr) << c.path;
    if (!ok) {
      EXPECT_EQ(errno, c.error) << c.path;
      continue;
    }
    struct stat got, want;
    ASSERT_EQ(fstat(place.dir.Get(), &got), 0);
    ASSERT_EQ(stat(c.dir, &want), 0);
    // The place holds an open directory, not a path, so it is compared by identity with the
    // directory expected.
    EXPECT_EQ(IdOf(got), IdOf(want)) << c.path;
    EXPECT_EQ(place.name, c.name) << c.path;
  }
}

// In a sticky world-writable directory only the user's own links and the directory
// owner's are followed; elsewhere every link is.
TEST_F(WorkFileTest, LocateFileFollowsNoStrangersLinkInASharedDirectory) {
  if (!testing_support::CanBecomeOthers()) GTEST_SKIP() << "links of other users need root";
  using testing_support::kIntruder;
  using testing_support::kVictim;
  Sandbox::Write("real", "x");
  // Absolute, since the link is made inside d and a relative "real" would be looked for there.
  const std::string real = fs::absolute("real").string();
  // The test runs as root here, so a link owner of 0 is the user's own. That case gives the
  // directory to kVictim, so that the rule for the directory owner's links cannot be what lets it
  // through.
  struct Case {
    const char* name;
    mode_t dirMode;
    uid_t dirOwner, linkOwner;
    bool followed;
  } cases[] = {
      {"a stranger's in a shared directory", 01777, 0, kIntruder, false},
      {"the directory owner's", 01777, kVictim, kVictim, true},
      {"one's own", 01777, kVictim, 0, true},
      {"a stranger's in a directory that is not sticky", 0777, 0, kIntruder, true},
  };
  for (const Case& c : cases) {
    fs::create_directory("d");
    ASSERT_EQ(chown("d", c.dirOwner, c.dirOwner), 0);
    // Set explicitly, because the umask takes bits away from the mode a directory is created with.
    ASSERT_EQ(chmod("d", c.dirMode), 0);
    fs::create_symlink(real, "d/link");
    // lchown changes the link's owner; chown would follow it and change the file "real".
    ASSERT_EQ(lchown("d/link", c.linkOwner, c.linkOwner), 0);
    FilePlace place;
    errno = 0;
    EXPECT_EQ(LocateFile("d/link", place), c.followed) << c.name;
    if (c.followed) {
      EXPECT_EQ(place.name, "real") << c.name;
    } else {
      EXPECT_EQ(errno, EACCES) << c.name;
    }
    fs::remove_all("d");
  }
}

// Until it is committed the new version is out of reach: no name at all, or a random one
// with the old file's owner and mode; committed, it has them and takes the name.
TEST_F(WorkFileTest, NewVersionIsPrivateUntilItTakesThePlace) {
  const bool root = testing_support::CanBecomeOthers();
  // Without root the owner can only be the current user; with root it is someone else, so a new
  // version that merely kept its creator's owner would fail.
  const uid_t owner = root ? testing_support::kIntruder : geteuid();
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    Sandbox::Write("old.msg", "viejo");
    ASSERT_EQ(chmod("old.msg", 0640), 0);
    if (root) {
      ASSERT_EQ(chown("old.msg", owner, owner), 0);
    }
    FilePlace place;
    ASSERT_TRUE(LocateFile("old.msg", place));
    struct stat old;
    ASSERT_EQ(stat("old.msg", &old), 0);

    NewVersion next;
    ASSERT_TRUE(next.Start(place, &old, unnamed));
    const std::vector<std::string> during = Entries();
    if (unnamed) {
      EXPECT_EQ(during, std::vector<std::string>{"old.msg"});
    } else {
      ASSERT_EQ(during.size(), 2u);
      // '.' sorts before 'o', so the temporary comes first and old.msg second.
      EXPECT_TRUE(std::regex_match(during[0], std::regex("\\.old\\.msg\\.[A-Z0-9]{10}"))) << during[0];
      struct stat temp;
      ASSERT_EQ(lstat(during[0].c_str(), &temp), 0);
      EXPECT_EQ(temp.st_mode & 07777, 0640u);
      EXPECT_EQ(temp.st_uid, owner);
      EXPECT_EQ(temp.st_size, 0);  // all this before its first byte
    }
    ASSERT_EQ(write(next.Fd(), "nuevo", 5), 5);
    EXPECT_EQ(Sandbox::Read("old.msg"), "viejo");
    ASSERT_TRUE(next.Commit());
    EXPECT_EQ(Sandbox::Read("old.msg"), "nuevo");
    struct stat now;
    ASSERT_EQ(stat("old.msg", &now), 0);
    EXPECT_EQ(now.st_mode & 07777, 0640u);
    EXPECT_EQ(now.st_uid, owner);
    EXPECT_EQ(now.st_gid, old.st_gid);
    EXPECT_EQ(Entries(), std::vector<std::string>{"old.msg"});

    {
      NewVersion dropped;  // never committed: leaves no trace
      // The place found before the commit still serves, as directory and name are unchanged, while
      // the stat has to be the new file's. The inner scope ends the object's life before the
      // checks that follow.
      ASSERT_TRUE(dropped.Start(place, &now, unnamed));
      ASSERT_EQ(write(dropped.Fd(), "otro", 4), 4);
    }
    EXPECT_EQ(Sandbox::Read("old.msg"), "nuevo");
    EXPECT_EQ(Entries(), std::vector<std::string>{"old.msg"});
  }
}

}  // namespace
}  // namespace platform
