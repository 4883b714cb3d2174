// SPDX-License-Identifier: MIT
// borvante-banner as users run it: its bytes against the file the real program writes
// for the same texts, pipes closed early, the terminal's width, exit codes and messages,
// and an installed tree.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/borvante_support.h"
#include "tests/support/plain_env.h"
#include "tests/support/spawn.h"

namespace {

using namespace borvante_e2e;
namespace fs = std::filesystem;

std::string ToolBin() { return BORVANTE_BANNER_BIN; }

struct Ran {
  int status = -1;  // the exit status; 128 + the signal when one ended it
  std::string out, err;
};

// Runs `program` in `dir` with `input` on standard input; when `firstLine` is set, only
// the first line of its output is read before the pipe is closed.
Ran RunIn(const ScratchFiles& dir, const std::string& program, const std::vector<std::string>& args,
          std::string_view input = {}, std::map<std::string, std::string> extraEnv = {}, bool firstLine = false) {
  dir.Write(".stdin", input);
  std::map<std::string, std::string> envMap = PlainEnv(dir);
  for (auto& [k, v] : extraEnv) envMap[k] = v;
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());

  int pipeFds[2] = {-1, -1};
  if (firstLine && ::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  testing_support::SpawnSpec spec;
  spec.argv = std::move(argv);
  spec.env = testing_support::EnvOf(envMap);
  spec.cwd = dir.path();
  spec.in = testing_support::Stdio::File(dir / ".stdin");
  spec.out = firstLine ? testing_support::Stdio::Fd(pipeFds[1]) : testing_support::Stdio::File(dir / ".stdout");
  spec.err = testing_support::Stdio::File(dir / ".stderr");
  const pid_t pid = testing_support::Spawn(spec);
  if (pid < 0) return {};
  Ran r;
  if (firstLine) {
    ::close(pipeFds[1]);
    char c;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') r.out += c;
    ::close(pipeFds[0]);  // the reader goes away, as head -1 does
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!firstLine) r.out = dir.Read(".stdout").value_or("");
  r.err = dir.Read(".stderr").value_or("");
  return r;
}

Ran Tool(const ScratchFiles& dir, const std::vector<std::string>& args, std::string_view input = {},
         std::map<std::string, std::string> env = {}) {
  return RunIn(dir, ToolBin(), args, input, std::move(env));
}

// The real program, its texts typed into the box one pass each, then the empty text that
// ends the run; gives what it appended to BORVANTE.TXT.
testing::AssertionResult ProgramFile(const ScratchFiles& dir, const std::vector<std::string>& args,
                                     const std::vector<std::string>& texts, std::string& file) {
  TermSession s(ProgramIn(dir, args));
  for (const std::string& text : texts) {
    if (auto typed = EnterText(s, text); !typed) return typed;
    s.Send("x");
  }
  if (auto box = WaitForBox(s); !box) return box;
  s.Send(key::Enter);
  if (auto exited = s.ExitsWith(ExitStatus::Exited(0)); !exited) return exited;
  file = dir.Read("BORVANTE.TXT").value_or("");
  return testing::AssertionSuccess();
}

TEST(BannerTool, Cp437WithCrLfIsWhatTheProgramAppends) {
  const struct {
    std::vector<std::string> programArgs, toolArgs;
    std::string normalFont, cfg;  // written to the current directory when not empty
    std::vector<std::string> texts;
  } cases[] = {
      // The bundled NORMAL.FNT from the data directory; typed accents, base letters.
      {{}, {}, "", "", {"Hola", "ñandú", "Árbol", "¿Qué?"}},
      {{"/s", "/cfino8"}, {"-s", "-f", "fino8"}, "", "", {"BORVANTE", "a b~"}},
      // Every code told apart, the configuration's characters, with the shadow.
      {{"/S"}, {"--shadow"}, BinaryFont(), "._#", {"Año 1994", "~!@ {|}"}},
      {{}, {}, BinaryFont(), std::string("\0\r\n", 3), {"Ab", "é"}},
      // Nine characters with the shadow are 81 columns; a width of 80 would cut them.
      {{"/s"}, {"-s", "-w", "81"}, "", "", {"ABCDEFGHI"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.texts));
    ScratchFiles dir;
    if (!c.normalFont.empty()) dir.Write("NORMAL.FNT", c.normalFont);
    if (!c.cfg.empty()) dir.Write("BORVANTE.CFG", c.cfg);
    std::string expected;
    ASSERT_TRUE(ProgramFile(dir, c.programArgs, c.texts, expected));
    ASSERT_FALSE(expected.empty());

    std::string lines;
    for (const std::string& t : c.texts) lines += t + "\n";
    lines += "\n";  // the empty text that ended the run
    std::vector<std::string> args = c.toolArgs;
    args.insert(args.end(), {"--cp437", "--crlf"});
    const Ran r = Tool(dir, args, lines);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected);
  }
}

TEST(BannerTool, APipeClosedEarlyEndsItQuietly) {
  ScratchFiles dir;
  std::string lines;
  for (int i = 0; i < 10000; ++i) lines += "HOLA " + std::to_string(i) + "\n";
  const Ran r = RunIn(dir, ToolBin(), {"--crop"}, lines, {}, true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("██"), std::string::npos) << r.out;
}

TEST(BannerTool, ExitCodesAndMessages) {
  ScratchFiles dir;
  const struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int status;
    std::string out, err;  // the start of each
  } cases[] = {
      {{"--version"}, {}, 0, "borvante-banner 2.1.0\n", ""},
      {{"-V", "HOLA"}, {}, 0, "borvante-banner 2.1.0\n", ""},
      {{"--help"}, {}, 0, "Usage: borvante-banner [OPTION]... [TEXT]...\n", ""},
      {{"-h"}, {{"LANG", "es_ES.UTF-8"}}, 0, "Uso: borvante-banner [OPCIÓN]... [TEXTO]...\n", ""},
      {{"-q", "HOLA"}, {}, 2, "", "borvante-banner: unknown option -q (see --help)\n"},
      {{"--half", "-s", "HOLA"}, {}, 2, "", "borvante-banner: --half and -s do not combine\n"},
      {{"--chars", "ab", "x"}, {{"LC_ALL", "es_ES.UTF-8"}}, 2, "", "borvante-banner: --chars toma tres caracteres"},
      {{"-w", "x", "HOLA"}, {}, 2, "", "borvante-banner: the width is a number of columns"},
      {{"-f", "nada", "HOLA"}, {}, 1, "", "borvante-banner: font nada.FNT not found; looked in ., /usr/local/bin, "},
      {{"-fnada", "HOLA"}, {{"LANG", "es_ES"}}, 1, "", "borvante-banner: no se encuentra el font nada.FNT; buscado en"},
      {{"HOLA"}, {}, 0, "", ""},
  };
  for (const auto& c : cases) {
    const Ran r = Tool(dir, c.args, {}, c.env);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.args[0];
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "") << c.args[0];
    } else {
      EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.args[0];
    }
  }
  // The directories searched end with the data directory beside the program's bin.
  const Ran r = Tool(dir, {"-f", "nada", "x"});
  EXPECT_NE(r.err.find(", " + fs::weakly_canonical(BorvanteDataDir()).string() + "\n"), std::string::npos) << r.err;
}

TEST(BannerTool, WithoutHomeItsUsersHomeIsLookedIn) {
  ScratchFiles dir;
  const struct passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(pw, nullptr);
  const Ran r = Tool(dir, {"-f", "nada", "x"}, {}, {{"HOME", ""}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(std::string(", ") + pw->pw_dir + "/.local/share/borvante, "), std::string::npos) << r.err;
}

TEST(BannerTool, OnATerminalItFitsTheTerminalsWidth) {
  BinaryFontDir dir;
  TermSession::Options o;
  o.program = ToolBin();
  o.args = {"ABCDEFGH"};
  o.cwd = dir.path();
  o.cols = 40;  // five characters a banner
  TermSession s(o);
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  const auto first = BinaryBanner("ABCDE"), second = BinaryBanner("FGH");
  EXPECT_EQ(s.Row(1), Trim(ScreenRow(first[0])));
  EXPECT_EQ(s.Row(2), Trim(ScreenRow(first[1])));
  EXPECT_EQ(s.Row(3), Trim(ScreenRow(second[0])));
  EXPECT_EQ(s.Row(4), Trim(ScreenRow(second[1])));
  EXPECT_EQ(s.Row(5), "");
}

// Runs the tool on the file `input` with its address space limited to `limit` bytes and
// no core dumps, its output thrown away: what it said and how it ended. A run still going
// after two minutes is killed.
Ran Bounded(const ScratchFiles& dir, const std::vector<std::string>& args, const std::string& input, rlim_t limit,
            const std::map<std::string, std::string>& env = {}) {
  std::map<std::string, std::string> envMap = PlainEnv(dir);
  for (const auto& [k, v] : env) envMap[k] = v;
  std::vector<std::string> argv = {ToolBin()};
  argv.insert(argv.end(), args.begin(), args.end());
  testing_support::SpawnSpec spec;
  spec.argv = std::move(argv);
  spec.env = testing_support::EnvOf(envMap);
  spec.cwd = dir.path();
  spec.in = testing_support::Stdio::File(input);
  spec.out = testing_support::Stdio::Null();
  spec.err = testing_support::Stdio::File(dir / ".stderr");
  spec.inChild = [limit] {
    const rlimit as{limit, limit}, core{0, 0};
    return ::setrlimit(RLIMIT_AS, &as) == 0 && ::setrlimit(RLIMIT_CORE, &core) == 0;
  };
  const pid_t pid = testing_support::Spawn(spec);
  if (pid < 0) return {};
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Ran r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.err = dir.Read(".stderr").value_or("");
  return r;
}

// Lines of any length in bounded memory: cut to the width they stream, and -w 0 holds
// only the codes. When memory does run out, one line and exit 1, not an abort.
TEST(BannerTool, LongLinesInLimitedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kAsan = true;
#elif defined(__has_feature)
  constexpr bool kAsan = __has_feature(address_sanitizer);
#else
  constexpr bool kAsan = false;
#endif
  // The tool is built as this test is; AddressSanitizer's shadow takes terabytes of
  // address space, which no limit of a few hundred megabytes leaves it.
  if (kAsan) GTEST_SKIP() << "an address-space limit cannot hold under AddressSanitizer";
  ScratchFiles dir;
  constexpr size_t kMiB = 1024 * 1024;
  // 64 MiB without an LF, mostly control codes (no code, no cells) with a letter every
  // KiB: the reading and cutting is what is measured, not the output.
  std::string sparse(64 * kMiB, '\x01');
  for (size_t i = 0; i < sparse.size(); i += 1024) sparse[i] = 'A';
  dir.Write("sparse", sparse);
  sparse.clear();
  sparse.shrink_to_fit();
  dir.Write("dense", std::string(kMiB, 'H'));  // a banner of 8 Mi cells a row, 16 rows
  dir.Write("huge", std::string(64 * kMiB, 'H'));
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* input;
    rlim_t limit;
    std::map<std::string, std::string> env;
    int status;
    std::string err;
  } cases[] = {
      {"a 64 MiB line, cut to the width", {}, "sparse", 300 * kMiB, {}, 0, ""},
      {"the same, wide banners", {"-w", "4000", "--crop"}, "sparse", 300 * kMiB, {}, 0, ""},
      {"-w 0, a 1 MiB line", {"-w", "0", "--cp437"}, "dense", 100 * kMiB, {}, 0, ""},
      {"-w 0, a 64 MiB line in 32 MiB", {"-w", "0"}, "huge", 32 * kMiB, {}, 1,
       "borvante-banner: out of memory; stopped\n"},
      {"the same in Spanish", {"-w", "0"}, "huge", 32 * kMiB, {{"LANG", "es_ES.UTF-8"}}, 1,
       "borvante-banner: memoria agotada; se detiene\n"},
  };
  for (const auto& c : cases) {
    const Ran r = Bounded(dir, c.args, dir / c.input, c.limit, c.env);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// The build directory is where the program's bin directory lies.
std::string BuildDir() { return fs::path(BorvanteBin()).parent_path().parent_path().string(); }

TEST(BannerTool, InstalledItFindsTheBundledFonts) {
  ScratchFiles dir;
  const std::string root = dir / "pkg";
  // Installs write the build directory's install manifest: one at a time.
  const int lock = ::open(BuildDir().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(lock, 0);
  ::flock(lock, LOCK_EX);
  const Ran install = RunIn(dir, "/usr/bin/env", {"cmake", "--install", BuildDir(), "--prefix", "/usr"}, {},
                            {{"DESTDIR", root}});
  ::close(lock);
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  for (const char* page : {"/usr/share/man/man1/borvante-banner.1", "/usr/share/man/es/man1/borvante-banner.1"})
    EXPECT_TRUE(fs::is_regular_file(root + page)) << page;

  const Ran installed = RunIn(dir, root + "/usr/bin/borvante-banner", {"-f", "fino8", "--crop", "--half", "Hi"});
  EXPECT_EQ(installed.status, 0) << installed.err;
  const Ran built = Tool(dir, {"-f", "fino8", "--crop", "--half", "Hi"});
  EXPECT_EQ(installed.out, built.out);
  EXPECT_NE(built.out.find("▀"), std::string::npos) << built.out;
}

}  // namespace
