#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "platform/runenv.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Entries(const std::string& dir = ".") {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test runs in a fresh directory of its own, which is also the current directory.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/borvante-files-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  std::string dir_;
  fs::path old_;
};

// Runs `body` in a child process and gives its exit status (or 128 + the signal that
// ended it), so that process-wide limits and fatal signals stay out of the test binary.
int InChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(FilesTest, ResolveNameMatchesEntriesIgnoringTheCaseOfAsciiLetters) {
  fs::create_directories("Dir/Sub");
  Put("golded.msg", "");
  Put("Dir/Sub/file.TXT", "");
  Put("abc", "");
  Put("ABC", "");
  fs::create_directories("x");
  fs::create_directories("X");
  Put("\xA4.txt", "");  // CP437 n-tilde: not a letter a to z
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
      {dir_ + "/DIR/sub", dir_ + "/Dir/Sub"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveName(c.name), c.resolved) << c.name;
}

TEST_F(FilesTest, OpeningUnderAnotherCaseUsesTheExistingFile) {
  Put("borvante.txt", "old\r\n");
  {
    TextFile t;
    t.Assign("BORVANTE.TXT");
    ASSERT_TRUE(t.Append());
    t.Write("more");
    ASSERT_TRUE(t.Close());
  }
  EXPECT_EQ(Get("borvante.txt"), "old\r\nmore");
  {
    TextFile t;
    t.Assign("Borvante.Txt");
    ASSERT_TRUE(t.Rewrite());
    t.Write("new");
    ASSERT_TRUE(t.Close());
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"borvante.txt"});
  EXPECT_EQ(Get("borvante.txt"), "new");

  // A file that does not exist yet is created under the name as written.
  TextFile t;
  t.Assign("NUEVO.TXT");
  ASSERT_TRUE(t.Rewrite());
  ASSERT_TRUE(t.Close());
  EXPECT_TRUE(fs::exists("NUEVO.TXT"));
}

TEST_F(FilesTest, FSearchTriesTheNameThenEachElementInOrder) {
  fs::create_directories("p1");
  fs::create_directories("p2");
  fs::create_directories("NORMAL.FNT");
  Put("BORVANTE.CFG", "");
  Put("p1/BORVANTE.CFG", "");
  Put("p1/normal.fnt", "");
  Put("p2/BORVANTE.CFG", "");
  Put("p2/ONLY.FNT", "");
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
      {"null", "/nonexistent:/dev", "/dev/null"},  // a device counts as a file
      // An empty element is the current directory, not the root.
      {"etc/passwd", ";", ""},
      {"etc/passwd", "/", "/etc/passwd"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FSearch(c.name, c.list), c.found) << c.name << " in " << c.list;
}

TEST_F(FilesTest, FSearchAlongPathTriesTheCommonSpellings) {
  for (const char* d : {"lower", "title", "mixed", "here"}) fs::create_directories(d);
  Put("lower/grande.fnt", "");
  Put("title/Grande.fnt", "");
  Put("mixed/GrAnDe.FnT", "");
  Put("here/gRANDE.fnt", "");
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

TEST_F(FilesTest, FSearchSkipsCandidatesLongerThan255Characters) {
  const std::string deep(200, 'd');
  fs::create_directories(deep);
  const std::string fits(255 - deep.size() - 1, 'f');  // deep + "/" + name: 255 characters
  const std::string over = fits + "x";
  Put(deep + "/" + fits, "");
  Put(deep + "/" + over, "");
  EXPECT_EQ(FSearch(fits, deep), deep + "/" + fits);
  EXPECT_EQ(FSearch(over, deep), "");
  EXPECT_TRUE(IsFileEntry(deep + "/" + over));
}

TEST(GetEnvTest, UpperCasesAndCutsTheNameAndCutsTheValue) {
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
  for (const char* v : {"BORVANTE_TEST_VAR", name31.c_str(), "borvante_test_lower",
                        "BORVANTE_TEST_LONG"})
    unsetenv(v);
  if (const char* path = getenv("PATH")) {
    EXPECT_EQ(GetEnv("Path"), std::string(path).substr(0, 255));
  }
}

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

TEST(UpCaseTest, OnlyLettersAToZChange) {
  EXPECT_EQ(UpCase(std::string_view("`az{AZ@\xA4\x81")), "`AZ{AZ@\xA4\x81");
  EXPECT_EQ(UpCase(uint8_t{'q'}), 'Q');
}

TEST_F(FilesTest, DataDirIsShareBorvanteBesideTheProgramsDirectory) {
  RunEnv run;
  run.programPath = "/opt/borvante/bin/borvante";
  EXPECT_EQ(run.DataDir(), "/opt/borvante/share/borvante");

  fs::create_directories("tree/bin");
  Put("tree/bin/borvante", "");
  run.programPath = "tree/bin/borvante";
  EXPECT_EQ(run.DataDir(), dir_ + "/tree/share/borvante");

  run.programPath.clear();  // then the running file
  fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(run.DataDir(), (exe.parent_path().parent_path() / "share/borvante").string());
}

TEST(ConfigDirTest, XdgConfigHomeElseHomeConfig) {
  const char* oldXdg = getenv("XDG_CONFIG_HOME");
  const char* oldHome = getenv("HOME");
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
  if (oldXdg)
    setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  if (oldHome)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST_F(FilesTest, ReadCharGivesEachByteThenCtrlZ) {
  struct Case {
    std::string content, chars;  // the first four characters read
  } cases[] = {
      {"", "\x1A\x1A\x1A\x1A"},
      {"+", "+\x1A\x1A\x1A"},
      {"ab\r\nz", "ab\r\n"},  // line ends are ordinary characters
      {std::string("\0\xFF", 2), std::string("\0\xFF\x1A\x1A", 4)},
  };
  for (const Case& c : cases) {
    Put("CFG", c.content);
    TextFile t;
    t.Assign("cfg");
    ASSERT_TRUE(t.Reset());
    std::string got;
    for (int i = 0; i < 4; ++i) got += static_cast<char>(t.ReadChar());
    EXPECT_EQ(got, c.chars) << testing::PrintToString(c.content);
  }
}

TEST_F(FilesTest, ReadLnSplitsAtCrAndStopsAtCtrlZ) {
  const std::string x255(255, 'x');
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\x1A", {}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\rB", {"A", "B"}},
      {"A\nB\r\n", {"A\nB"}},  // LF alone is an ordinary character
      {"A\r\n\r\nB", {"A", "", "B"}},
      {"A\r\r\nB", {"A", "", "B"}},
      {"A\r\n\nB", {"A", "\nB"}},  // one LF only belongs to the line end
      {"AB\x1A" "CD\r\n", {"AB"}},
      {x255 + "\r\n", {x255}},
      {x255 + "yyy\r\nZ", {x255, "Z"}},  // the rest of a long line is skipped
      {x255 + "y\x1AZ", {x255}},
  };
  for (const Case& c : cases) {
    Put("MSG", c.content);
    TextFile t;
    t.Assign("MSG");
    ASSERT_TRUE(t.Reset());
    std::vector<std::string> lines;
    std::string line;
    while (!t.Eof() && lines.size() < 10) {
      EXPECT_TRUE(t.ReadLn(line));
      lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.content);
    EXPECT_TRUE(t.ReadLn(line));  // at the end: an empty line, no failure
    EXPECT_EQ(line, "");
    EXPECT_EQ(t.ReadChar(), 0x1A);
  }
}

TEST_F(FilesTest, AppendCutsTheFinalCtrlZWithinTheLast128Bytes) {
  const std::string z127(127, '\x1A');
  struct Case {
    std::string content, after;  // after appending "N"
  } cases[] = {
      {"", "N"},
      {"ABC", "ABCN"},
      {"ABC\x1A", "ABCN"},
      {"ABC\x1A\x1A\x1A", "ABCN"},  // the mark and its padding
      {"ABC\x1A" "XY\x1A" "Z", "ABC\x1A" "XY\x1A" "ZN"},  // text behind a ^Z is kept
      {"\x1A\x1A\r\n", "\x1A\x1A\r\nN"},
      {std::string(72, 'x') + "\x1A" + z127, std::string(72, 'x') + "N"},  // 128th from the end
      {std::string(71, 'x') + "\x1A\x1A" + z127,
       std::string(71, 'x') + "\x1AN"},  // the 129th is not looked at
  };
  for (const Case& c : cases) {
    Put("out.txt", c.content);
    TextFile t;
    t.Assign("OUT.TXT");
    ASSERT_TRUE(t.Append());
    EXPECT_TRUE(t.Write('N'));
    EXPECT_TRUE(t.Close());
    EXPECT_EQ(Get("out.txt"), c.after) << testing::PrintToString(c.content);
  }
}

// The look at the last bytes is the program's own: the file's access time stays as it
// was (the read would stamp it after every write), and a file of someone else's, which
// may not be opened that way, is appended to all the same.
TEST_F(FilesTest, AppendLeavesTheAccessTimeAlone) {
  auto appendN = [] {
    TextFile t;
    t.Assign("out.txt");
    return t.Append() && t.Write('N') && t.Close();
  };
  Put("out.txt", "ABC\x1A");
  const timespec times[2] = {{1000000, 0}, {0, UTIME_OMIT}};  // read long before its change
  ASSERT_EQ(utimensat(AT_FDCWD, "out.txt", times, 0), 0);
  ASSERT_TRUE(appendN());
  struct stat st;
  ASSERT_EQ(stat("out.txt", &st), 0);
  EXPECT_EQ(st.st_atim.tv_sec, 1000000);
  EXPECT_EQ(Get("out.txt"), "ABCN");

  if (geteuid() != 0) GTEST_SKIP() << "another user's file needs root to set up";
  Put("out.txt", "ABC\x1A");
  ASSERT_EQ(chmod("out.txt", 0666), 0);
  ASSERT_EQ(chmod(".", 0711), 0);
  EXPECT_EQ(InChild([&] { return setuid(65534) == 0 && appendN() ? 0 : 1; }), 0);
  EXPECT_EQ(Get("out.txt"), "ABCN");
}

TEST_F(FilesTest, AppendNeedsAnExistingFileRewriteCreatesOne) {
  TextFile t;
  t.Assign("NEW.TXT");
  EXPECT_FALSE(t.Append());
  EXPECT_FALSE(t.IsOpen());
  EXPECT_TRUE(Entries().empty());

  mode_t old = umask(022);
  ASSERT_TRUE(t.Rewrite());
  EXPECT_TRUE(t.Write("linea"));
  EXPECT_TRUE(t.WriteLn());
  EXPECT_TRUE(t.Close());
  umask(old);
  EXPECT_EQ(Get("NEW.TXT"), "linea\r\n");
  EXPECT_EQ(fs::status("NEW.TXT").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);

  ASSERT_TRUE(t.Rewrite());  // an existing file is emptied
  EXPECT_TRUE(t.Close());
  EXPECT_EQ(Get("NEW.TXT"), "");
}

TEST_F(FilesTest, WritesAreBufferedOnDiskAndLargeWritesArrive) {
  TextFile t;
  t.Assign("BIG.TXT");
  ASSERT_TRUE(t.Rewrite());
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    std::string piece = "linea " + std::to_string(i);
    EXPECT_TRUE(t.Write(piece));
    EXPECT_TRUE(t.WriteLn());
    expected += piece + "\r\n";
  }
  EXPECT_LT(Get("BIG.TXT").size(), expected.size());  // the rest waits for Close
  EXPECT_TRUE(t.Write(std::string(10000, 'z')));
  expected += std::string(10000, 'z');
  EXPECT_TRUE(t.Close());
  EXPECT_EQ(Get("BIG.TXT"), expected);
}

TEST_F(FilesTest, AFailedWriteIsReportedByTheWriteAndByClose) {
  TextFile full;
  full.Assign("/dev/full");
  ASSERT_TRUE(full.Rewrite());
  EXPECT_FALSE(full.Write("x"));  // a device: the write goes out at once, and fails
  EXPECT_FALSE(full.Close());

  // That failure belongs to that file only.
  TextFile ok;
  ok.Assign("ok.txt");
  ASSERT_TRUE(ok.Rewrite());
  EXPECT_TRUE(ok.Write("bien"));
  EXPECT_TRUE(ok.Close());
}

TEST_F(FilesTest, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProgram) {
  for (bool ignored : {false, true}) {
    int status = InChild([ignored] {
      // Ignored as the program does it, so the writes go without holding the signal back.
      if (ignored)
        platform::IgnoreWriteSignals();
      else
        signal(SIGXFSZ, SIG_DFL);
      struct rlimit lim = {100, 100};
      setrlimit(RLIMIT_FSIZE, &lim);
      TextFile t;
      t.Assign("LIMIT.TXT");
      if (!t.Rewrite()) return 1;
      if (!t.Write(std::string(50, 'a'))) return 2;  // buffered: fine so far
      if (!t.Write(std::string(80, 'b'))) return 3;
      if (t.Close()) return 4;                        // writing it out fails
      TextFile big;
      big.Assign("LIMIT2.TXT");
      if (!big.Rewrite()) return 5;
      if (big.Write(std::string(8000, 'c'))) return 6;  // too large to wait: fails at once
      if (big.Close()) return 7;
      return 0;
    });
    EXPECT_EQ(status, 0) << (ignored ? "SIGXFSZ ignored" : "SIGXFSZ default");
  }
  EXPECT_EQ(Get("LIMIT.TXT").size(), 100u);
}

TEST_F(FilesTest, AWriteToAClosedPipeFailsInsteadOfEndingTheProgram) {
  ASSERT_EQ(mkfifo("PIPE", 0600), 0);
  for (bool ignored : {false, true}) {
    int status = InChild([ignored] {
      if (ignored) platform::IgnoreWriteSignals();
      int reader = open("PIPE", O_RDONLY | O_NONBLOCK);
      TextFile t;
      t.Assign("pipe");
      if (!t.Rewrite()) return 1;
      close(reader);
      if (t.Write("x")) return 2;
      if (t.Close()) return 3;
      return 0;
    });
    EXPECT_EQ(status, 0) << (ignored ? "SIGPIPE ignored" : "SIGPIPE default");
  }
}

TEST_F(FilesTest, ADirectoryIsNoFile) {
  fs::create_directory("DIR.TXT");
  TextFile t;
  t.Assign("dir.txt");
  EXPECT_FALSE(t.Reset());
  EXPECT_FALSE(t.Append());
  EXPECT_FALSE(t.Rewrite());
  EXPECT_FALSE(t.IsOpen());
  ByteFile b;
  EXPECT_FALSE(b.Reset("dir.txt"));
  EXPECT_EQ(b.FileSize(), 0);
  EXPECT_FALSE(Erase("dir.txt"));
  EXPECT_TRUE(fs::is_directory("DIR.TXT"));
  EXPECT_FALSE(IsFileEntry("DIR.TXT"));
}

TEST_F(FilesTest, OperationsOutsideTheirModeJustFail) {
  Put("IN.TXT", "abc");
  TextFile t;
  EXPECT_FALSE(t.Close());  // never opened
  EXPECT_FALSE(t.Write("x"));
  EXPECT_EQ(t.ReadChar(), 0x1A);
  EXPECT_TRUE(t.Eof());

  t.Assign("IN.TXT");
  ASSERT_TRUE(t.Reset());
  EXPECT_FALSE(t.Write("x"));
  EXPECT_FALSE(t.WriteLn());
  EXPECT_EQ(t.ReadChar(), 'a');  // the file is still fine for reading
  EXPECT_TRUE(t.Close());
  EXPECT_FALSE(t.Close());

  t.Assign("OUT.TXT");
  ASSERT_TRUE(t.Rewrite());
  EXPECT_EQ(t.ReadChar(), 0x1A);
  std::string line = "stale";
  EXPECT_FALSE(t.ReadLn(line));
  EXPECT_EQ(line, "");
  EXPECT_TRUE(t.Write("kept"));
  t.Assign("IN.TXT");  // rebinding an open file closes it first: nothing is lost
  EXPECT_FALSE(t.IsOpen());
  EXPECT_EQ(Get("OUT.TXT"), "kept");

  ASSERT_TRUE(t.Reset());
  EXPECT_EQ(t.ReadChar(), 'a');
  ASSERT_TRUE(t.Reset());  // reopening an open file starts it again
  EXPECT_EQ(t.ReadChar(), 'a');
}

TEST_F(FilesTest, ByteFileSizeAndReads) {
  std::string data;
  for (int i = 0; i < 4112; ++i) data += static_cast<char>(i * 7);
  Put("normal.fnt", data);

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

TEST_F(FilesTest, BlockReadCollectsPiecesThatArriveApart) {
  ASSERT_EQ(mkfifo("FIFO", 0600), 0);
  std::thread writer([] {
    int fd = open("FIFO", O_WRONLY);
    (void)!write(fd, "0123456789", 10);
    usleep(50000);  // the reader is then waiting with half of what it asked for
    (void)!write(fd, "abcdefghij", 10);
    close(fd);
  });
  ByteFile b;
  ASSERT_TRUE(b.Reset("fifo"));
  char buf[32] = {};
  EXPECT_EQ(b.BlockRead(buf, 20), 20u);
  EXPECT_EQ(std::string(buf, 20), "0123456789abcdefghij");
  writer.join();
}

TEST_F(FilesTest, EraseAndRename) {
  Put("golded.msg", "viejo");
  Put("tmp2.tmp", "nuevo");
  EXPECT_FALSE(Erase("MISSING.TMP"));
  EXPECT_FALSE(Rename("MISSING.TMP", "OTHER.TMP"));
  EXPECT_FALSE(Rename("TMP2.TMP", "GOLDED.MSG"));  // the new name exists (in another case)
  EXPECT_FALSE(Rename("TMP2.TMP", "tmp2.tmp"));    // itself
  EXPECT_EQ(Get("golded.msg"), "viejo");
  EXPECT_EQ(Get("tmp2.tmp"), "nuevo");

  EXPECT_TRUE(Erase("GOLDED.MSG"));
  EXPECT_TRUE(Rename("TMP2.TMP", "GOLDED.MSG"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"GOLDED.MSG"});
  EXPECT_EQ(Get("GOLDED.MSG"), "nuevo");
  EXPECT_FALSE(Erase("tmp2.tmp"));
}

// Points a standard stream at `fd` for the lifetime of the object.
class Redirect {
 public:
  Redirect(int stream, int fd) : stream_(stream), saved_(dup(stream)) {
    fflush(nullptr);  // nothing the test runner buffered may land in the redirected stream
    dup2(fd, stream);
  }
  ~Redirect() {
    dup2(saved_, stream_);
    close(saved_);
  }

 private:
  int stream_, saved_;
};

TEST_F(FilesTest, RedirectedStandardOutputGetsTheBytesUnchanged) {
  const std::string bytes = "\xDB\xDB\xB2 \x1A\xFF\r\n\x07\x08";
  for (bool toPipe : {false, true}) {
    int fds[2];
    if (toPipe) {
      ASSERT_EQ(pipe(fds), 0);
    } else {
      fds[0] = open("redir", O_RDONLY | O_CREAT, 0644);
      fds[1] = open("redir", O_WRONLY | O_TRUNC);
    }
    std::vector<bool> results;  // looked at once the test runner has its output back
    {
      Redirect r(STDOUT_FILENO, fds[1]);
      TextFile t;
      t.Assign("");
      results = {t.Rewrite(), t.Write(bytes), t.WriteLn(), t.Close(),
                 fcntl(STDOUT_FILENO, F_GETFD) != -1,  // closing left the stream open
                 t.Append(),  // an empty name is standard output for appending too
                 t.Write("+"), t.Close()};
    }
    EXPECT_EQ(results, std::vector<bool>(8, true));
    close(fds[1]);
    std::string got;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    EXPECT_EQ(got, bytes + "\r\n+") << (toPipe ? "pipe" : "file");
  }
}

TEST_F(FilesTest, EmptyNameReadsStandardInput) {
  Put("input", "uno\r\ndos");
  int fd = open("input", O_RDONLY);
  Redirect r(STDIN_FILENO, fd);
  close(fd);
  TextFile t;
  t.Assign("");
  ASSERT_TRUE(t.Reset());
  std::string line;
  EXPECT_TRUE(t.ReadLn(line));
  EXPECT_EQ(line, "uno");
  EXPECT_TRUE(t.ReadLn(line));
  EXPECT_EQ(line, "dos");
  EXPECT_TRUE(t.Eof());
  EXPECT_TRUE(t.Close());
  EXPECT_NE(fcntl(STDIN_FILENO, F_GETFD), -1);
}

TEST_F(FilesTest, StandardOutputOnATerminalGoesThroughTheConsole) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);

  Machine m;
  m.crt.TextAttr = 0x1F;
  m.crt.GotoXY(5, 3);
  std::vector<bool> results;
  {
    Redirect r(STDOUT_FILENO, slave);
    TextFile t;
    t.Assign("");
    results = {t.Rewrite(), t.Write("AB\xDB"), t.WriteLn(), t.Write("C"), t.Close()};
  }
  EXPECT_EQ(results, std::vector<bool>(5, true));
  EXPECT_EQ(m.screen.Char(4, 2), 'A');
  EXPECT_EQ(m.screen.Char(5, 2), 'B');
  EXPECT_EQ(m.screen.Char(6, 2), 0xDB);
  EXPECT_EQ(m.screen.Attr(4, 2), 0x1F);
  EXPECT_EQ(m.screen.Char(0, 3), 'C');  // CR LF moved the cursor to the next row's start

  // Nothing reached the terminal itself.
  fcntl(master, F_SETFL, O_NONBLOCK);
  char buf[16];
  EXPECT_LE(read(master, buf, sizeof buf), 0);
  close(slave);
  close(master);
}

}  // namespace
}  // namespace platform
