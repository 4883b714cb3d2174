// SPDX-License-Identifier: MIT
#include "platform/files/names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/files/textfile.h"
#include "tests/support/test_machine.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::Sandbox;

void Put(const std::string& path) { Sandbox::Write(path, ""); }

// Each test runs in a fresh directory of its own, which is also the current directory.
class NamesTest : public ::testing::Test {
 protected:
  Sandbox dir_;
};

TEST_F(NamesTest, ResolveNameMatchesEntriesIgnoringTheCaseOfAsciiLetters) {
  fs::create_directories("Dir/Sub");
  Put("golded.msg");
  Put("Dir/Sub/file.TXT");
  Put("abc");
  Put("ABC");
  fs::create_directories("x");
  fs::create_directories("X");
  Put("\xA4.txt");  // CP437 n-tilde: not a letter a to z
  const std::string here = dir_.path().string();
  struct Case {
    std::string name, resolved;
  } cases[] = {
      {"GOLDED.MSG", "golded.msg"},
      {"golded.msg", "golded.msg"},
      {"dir/SUB/FILE.txt", "Dir/Sub/file.TXT"},
      {"abc", "abc"},  // exact matches first, beside a differently-cased twin
      {"ABC", "ABC"},
      {"x/NEW", "x/NEW"},  // also for a directory on the way, whatever the listing's order
      {"X/NEW", "X/NEW"},
      {"DIR/NEW.TXT", "Dir/NEW.TXT"},                // a new file keeps its name as written
      {"missing/GOLDED.MSG", "missing/GOLDED.MSG"},  // nothing after an unmatched part
      {"./DIR/../Golded.Msg", "./Dir/../golded.msg"},
      {"DIR//sub/", "Dir//Sub/"},
      {"\xA4.TXT", "\xA4.txt"},
      {"\xA5.txt", "\xA5.txt"},  // upper-case n-tilde is another byte, not another case
      {"golded.msg/X", "golded.msg/X"},
      {here + "/DIR/sub", here + "/Dir/Sub"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveName(c.name), c.resolved) << c.name;
}

TEST_F(NamesTest, FSearchTriesTheNameThenEachElementInOrder) {
  fs::create_directories("p1");
  fs::create_directories("p2");
  fs::create_directories("NORMAL.FNT");
  Put("BORVANTE.CFG");
  Put("p1/BORVANTE.CFG");
  Put("p1/normal.fnt");
  Put("p2/BORVANTE.CFG");
  Put("p2/ONLY.FNT");
  struct Case {
    std::string name, list, found;
  } cases[] = {
      {"BORVANTE.CFG", ".;p1:p2", "BORVANTE.CFG"},  // the current directory before PATH
      {"ONLY.FNT", ".;p1:p2", "p2/ONLY.FNT"},
      // The directory NORMAL.FNT here does not count; p1's normal.fnt is found ignoring
      // case and given as built.
      {"NORMAL.FNT", ".;p2;p1", "p1/NORMAL.FNT"},
      {"NORMAL.FNT", ".", ""},
      {"ONLY.FNT", "p1/;p2/", "p2/ONLY.FNT"},
      {"ONLY.FNT", "", ""},
      {"MISSING", ".;p1:p2", ""},
      {"null", "/nonexistent:/dev", ""},  // a device is no file
      // An empty element is the current directory, not the root.
      {"etc/passwd", ";", ""},
      {"etc/passwd", "/", "/etc/passwd"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FSearch(c.name, c.list), c.found) << c.name << " in " << c.list;
}

TEST_F(NamesTest, FSearchAlongPathTriesTheCommonSpellings) {
  for (const char* d : {"lower", "title", "mixed", "here"}) fs::create_directories(d);
  Put("lower/grande.fnt");
  Put("title/Grande.fnt");
  Put("mixed/GrAnDe.FnT");
  Put("here/gRANDE.fnt");
  struct Case {
    std::string list, found;
  } cases[] = {
      {".;lower", "lower/grande.fnt"},
      {".;title", "title/Grande.fnt"},
      {".;mixed", ""},  // not listed: only the common spellings are tried along PATH
      {".;mixed:lower", "lower/grande.fnt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FSearch("GRANDE.FNT", c.list, SearchCase::kCommonSpellingsAlongPath), c.found) << c.list;
  // The current directory still matches any letter case.
  fs::current_path("here");
  EXPECT_EQ(FSearch("GRANDE.FNT", ".;../mixed", SearchCase::kCommonSpellingsAlongPath), "GRANDE.FNT");
  fs::current_path("..");
  EXPECT_EQ(FSearch("GRANDE.FNT", ".;mixed"), "mixed/GRANDE.FNT");  // any case when asked
}

TEST_F(NamesTest, FSearchSkipsCandidatesLongerThan255Characters) {
  const std::string deep(200, 'd');
  fs::create_directories(deep);
  const std::string fits(255 - deep.size() - 1, 'f');  // deep + "/" + name: 255 characters
  const std::string over = fits + "x";
  Put(deep + "/" + fits);
  Put(deep + "/" + over);
  EXPECT_EQ(FSearch(fits, deep), deep + "/" + fits);
  EXPECT_EQ(FSearch(over, deep), "");
  EXPECT_TRUE(IsFileEntry(deep + "/" + over));
}

// Along PATH, eight spellings and no listing: the base name as written, in capitals, in
// small letters and capitalised, each with the extension in capitals and in small letters.
TEST_F(NamesTest, FSearchAlongPathFindsEachOfTheEightSpellings) {
  const char* spellings[] = {"gRANDE.FNT", "gRANDE.fnt", "GRANDE.FNT", "GRANDE.fnt",
                             "grande.FNT", "grande.fnt", "Grande.FNT", "Grande.fnt"};
  for (const char* spelling : spellings) Put(std::string("p-") + spelling + "/" + spelling);
  FSearch("gRANDE.FNT", ".", SearchCase::kCommonSpellingsAlongPath);  // the current directory's look
  const size_t listings = ListingsMade();
  for (const char* spelling : spellings) {
    const std::string dir = std::string("p-") + spelling;
    EXPECT_EQ(FSearch("gRANDE.FNT", ".;" + dir, SearchCase::kCommonSpellingsAlongPath), dir + "/" + spelling);
  }
  EXPECT_EQ(ListingsMade(), listings) << "a PATH directory was listed";
  // The DOS font copied as grande.FNT, asked for as the command line gives it.
  EXPECT_EQ(FSearch("GRANDE.FNT", ".;p-grande.FNT", SearchCase::kCommonSpellingsAlongPath), "p-grande.FNT/grande.FNT");
}

// A directory is listed only when the name as written is not there, and once while it
// stays unchanged; the program's own new files keep its listing up to date.
TEST_F(NamesTest, EachDirectoryIsListedOnceWhileItIsUnchanged) {
  Put("Golded.Msg");
  size_t before = ListingsMade();
  EXPECT_EQ(ResolveName("Golded.Msg"), "Golded.Msg");
  EXPECT_EQ(ListingsMade(), before) << "a name found as written";
  for (const char* name : {"GOLDED.MSG", "BORVANTE.CFG", "NORMAL.FNT", "golded.msg"}) ResolveName(name);
  EXPECT_EQ(ListingsMade(), before + 1);
  EXPECT_EQ(ResolveName("golded.MSG"), "Golded.Msg");

  Put("borvante.cfg");  // someone else's change: the directory is read again
  EXPECT_EQ(ResolveName("BORVANTE.CFG"), "borvante.cfg");
  EXPECT_EQ(ListingsMade(), before + 2);

  before = ListingsMade();
  TextFile out;
  out.Assign("TMP.TMP");
  ASSERT_TRUE(out.Rewrite());  // created by the program itself
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(ResolveName("tmp.tmp"), "TMP.TMP");
  EXPECT_EQ(ListingsMade(), before);
}

TEST_F(NamesTest, OnlyARegularFileIsAFileEntry) {
  fs::create_directory("DIR.TXT");
  ASSERT_EQ(mkfifo("FIFO.FNT", 0600), 0);
  fs::create_symlink("/dev/zero", "ZERO.FNT");
  fs::create_symlink("DIR.TXT", "LINK.DIR");
  Put("REAL.FNT");
  fs::create_symlink("REAL.FNT", "LINK.FNT");
  struct Case {
    const char* name;
    bool file;
  } cases[] = {{"DIR.TXT", false}, {"dir.txt", false},  {"fifo.fnt", false}, {"zero.fnt", false},
               {"link.dir", false}, {"link.fnt", true}, {"real.fnt", true}};
  for (const Case& c : cases) EXPECT_EQ(IsFileEntry(c.name), c.file) << c.name;
}

}  // namespace
}  // namespace platform
