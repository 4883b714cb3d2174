// SPDX-License-Identifier: MIT
#include "platform/process/runenv.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "lettering/search.h"
#include "tests/support/test_machine.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// An unset variable and a name that cannot match both give an empty string, so a caller can't tell
// them from a variable set to nothing.
TEST(GetEnvTest, UpperCasesAndCutsTheNameAndCutsTheValue) {
  // This name is exactly at the limit, so the longer one built from it below finds the same
  // variable once its tail is cut. It is all capitals already, so upper-casing leaves it alone.
  const std::string name31 = "BORVANTE_TEST_NAME_OF_31_CHARS_";
  ASSERT_EQ(name31.size(), 31u);
  setenv("BORVANTE_TEST_VAR", "valor", 1);
  setenv(name31.c_str(), "cut", 1);
  setenv("borvante_test_lower", "x", 1);
  setenv("BORVANTE_TEST_LONG", std::string(300, 'v').c_str(), 1);
  unsetenv("BORVANTE_TEST_UNSET");
  struct Case {
    std::string name, value;
  } cases[] = {
      {"Borvante_Test_Var", "valor"},
      {name31 + "IGNORED", "cut"},
      {"borvante_test_lower", ""},  // looked for as BORVANTE_TEST_LOWER
      {"BORVANTE_TEST_LONG", std::string(255, 'v')},
      {"BORVANTE_TEST_UNSET", ""},
      {"BORVANTE_TEST_VAR=valor", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetEnv(c.name), c.value) << c.name;
  // The environment belongs to the whole process, so the variables are removed again before other
  // tests run.
  for (const char* v : {"BORVANTE_TEST_VAR", name31.c_str(), "borvante_test_lower",
                        "BORVANTE_TEST_LONG"})
    unsetenv(v);
  // The real PATH may be longer than 255 characters, so the expected value is cut the same way.
  if (const char* path = getenv("PATH")) {
    EXPECT_EQ(GetEnv("Path"), std::string(path).substr(0, 255));
  }
}

// Parameters count from 1, so ParamStr(1) is args[0]. An index past the end or below zero gives an
// empty string and does not reach outside the list.
TEST(ParamTest, ArgumentsComeWholeFromTheRecordCutTo255) {
  RunEnv run;
  run.args = {"/s", "/c big", std::string(300, 'a')};
  EXPECT_EQ(run.ParamCount(), 3);
  EXPECT_EQ(run.ParamStr(1), "/s");
  EXPECT_EQ(run.ParamStr(2), "/c big");  // already split by the shell; never split again
  EXPECT_EQ(run.ParamStr(3), std::string(255, 'a'));
  EXPECT_EQ(run.ParamStr(4), "");
  EXPECT_EQ(run.ParamStr(-1), "");
  run.args.clear();
  EXPECT_EQ(run.ParamCount(), 0);
  EXPECT_EQ(run.ParamStr(1), "");
}

// The data directory is found by going up twice from the program file, past its own directory, and
// then down into share/borvante.
TEST(DataDirTest, ShareBorvanteBesideTheProgramsDirectory) {
  testing_support::Sandbox dir;
  RunEnv run;
  run.programPath = "/opt/borvante/bin/borvante";
  EXPECT_EQ(run.DataDir(), "/opt/borvante/share/borvante");

  fs::create_directories("tree/bin");
  testing_support::Sandbox::Write("tree/bin/borvante", "");
  run.programPath = "tree/bin/borvante";
  // A relative program path must give an absolute directory, which stays right if the working
  // directory changes later.
  EXPECT_EQ(run.DataDir(), dir.path().string() + "/tree/share/borvante");

  // The running file here is the test program itself, so the expected path is worked out from its
  // link by the same two steps up.
  run.programPath.clear();  // then the running file
  fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(run.DataDir(), (exe.parent_path().parent_path() / "share/borvante").string());
}

// XDG_CONFIG_HOME counts only when it is an absolute path. Unset, empty and relative values all
// fall back to .config under HOME, and a slash at the end of HOME must not be doubled.
TEST(ConfigDirTest, XdgConfigHomeElseHomeConfig) {
  const char* oldXdg = getenv("XDG_CONFIG_HOME");
  const char* oldHome = getenv("HOME");
  // The values are copied because a later setenv can make the pointers from getenv stale. After
  // this the pointers serve only to tell whether a variable was set.
  std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  struct Case {
    const char* xdg;
    const char* home;
    std::string dir;
  } cases[] = {
      {"/x/conf", "/home/u", "/x/conf/borvante"},
      {"", "/home/u", "/home/u/.config/borvante"},
      {nullptr, "/home/u/", "/home/u/.config/borvante"},
      {"relative", "/home/u", "/home/u/.config/borvante"},
  };
  for (const Case& c : cases) {
    if (c.xdg)
      setenv("XDG_CONFIG_HOME", c.xdg, 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(ConfigDir(), c.dir) << (c.xdg ? c.xdg : "(unset)");
  }
  // A variable that was unset is removed again, not set to an empty string, so the environment
  // ends as it began.
  if (oldXdg)
    setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  if (oldHome)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
}  // namespace platform

// The user's directory comes first and the system ones keep their order. From /a:relative::/b/
// only /a and /b/ survive: the relative and the empty entry are dropped, and the closing slash is
// not doubled.
TEST(XdgFontDirsTest, UserDataDirThenEachAbsoluteDataDir) {
  const char* names[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "HOME"};
  std::string saved[3];
  // An empty string in saved could mean empty or unset, so this keeps the two apart for the
  // restore.
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* v = getenv(names[i]);
    had[i] = v != nullptr;
    saved[i] = v ? v : "";
  }
  struct Case {
    const char* dataHome;
    const char* dataDirs;
    std::vector<std::string> dirs;
  } cases[] = {
      {nullptr, nullptr, {"/home/u/.local/share/borvante", "/usr/local/share/borvante", "/usr/share/borvante"}},
      {"/d/", "/a:relative::/b/", {"/d/borvante", "/a/borvante", "/b/borvante"}},
      {"relative", "", {"/home/u/.local/share/borvante", "/usr/local/share/borvante", "/usr/share/borvante"}},
  };
  setenv("HOME", "/home/u", 1);
  for (const Case& c : cases) {
    if (c.dataHome) setenv("XDG_DATA_HOME", c.dataHome, 1); else unsetenv("XDG_DATA_HOME");
    if (c.dataDirs) setenv("XDG_DATA_DIRS", c.dataDirs, 1); else unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(platform::XdgFontDirs(), c.dirs) << (c.dataDirs ? c.dataDirs : "(unset)");
  }
  // This leans on the last case, which left XDG_DATA_HOME relative, so the answer has to come from
  // HOME.
  EXPECT_EQ(platform::UserDataDir(), "/home/u/.local/share/borvante");
  for (int i = 0; i < 3; ++i) {
    if (had[i]) setenv(names[i], saved[i].c_str(), 1); else unsetenv(names[i]);
  }
}

// Checks the list by itself first, then its place in the full search order: the user's directory,
// the system ones and last the data directory beside the program.
TEST(XdgConfigDirsTest, EachAbsoluteConfigDirAfterTheUsersAndBeforeTheData) {
  const char* names[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"};
  // An empty optional stands for a variable that was not set, so the restore at the end knows
  // whether to set or unset.
  std::optional<std::string> saved[2];
  for (int i = 0; i < 2; ++i)
    if (const char* v = getenv(names[i])) saved[i] = v;
  unsetenv("XDG_CONFIG_DIRS");
  EXPECT_EQ(platform::XdgConfigDirs(), std::vector<std::string>{"/etc/xdg/borvante"});
  setenv("XDG_CONFIG_DIRS", "/a/:relative::/b", 1);
  EXPECT_EQ(platform::XdgConfigDirs(), (std::vector<std::string>{"/a/borvante", "/b/borvante"}));
  // Fixes the user's entry, which would otherwise depend on whoever runs the test.
  setenv("XDG_CONFIG_HOME", "/c", 1);
  platform::RunEnv run;
  run.programPath = "/opt/b/bin/borvante";
  EXPECT_EQ(borvante::AfterPathDirs(borvante::SearchKind::kConfig, run),
            (std::vector<std::string>{"/c/borvante", "/a/borvante", "/b/borvante", "/opt/b/share/borvante"}));
  for (int i = 0; i < 2; ++i) saved[i] ? setenv(names[i], saved[i]->c_str(), 1) : unsetenv(names[i]);
}
