// SPDX-License-Identifier: MIT
// borvante-fnt --flf and --tlf: the real figlet and toilet, given the exported font, draw
// the same pixels as the program's banner, accented letters and box drawing included.
#include "tools/fnt/figlet.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/spawn.h"
#include "tests/support/test_machine.h"
#include "tools/fnt/preview.h"

using testing_support::Sandbox;

namespace {

// Runs `argv` (searched in the system's PATH) and gives its standard output, or nothing
// when it did not end with 0.
std::optional<std::string> Output(const std::vector<std::string>& argv) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  testing_support::SpawnSpec spec;
  spec.argv = argv;
  spec.searchPath = true;
  spec.env = testing_support::EnvironWith({{"PATH", "/usr/local/bin:/usr/bin:/bin"}});
  spec.out = testing_support::Stdio::Fd(fds[1]);
  spec.err = testing_support::Stdio::Null();
  const pid_t pid = testing_support::Spawn(spec);
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// The lines without their trailing spaces.
std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    rows.push_back(line);
  }
  return rows;
}

TEST(FigletExport, FigletAndToiletDrawTheProgramsBanner) {
  Sandbox dir;
  struct Client {
    fnttool::FigletKind kind;
    const char* file;
    std::vector<std::string> command;  // the text follows
  } clients[] = {
      {fnttool::FigletKind::kFlf, "OUT.flf", {"figlet", "-w", "10000", "-C", "utf8", "-f", "./OUT.flf"}},
      {fnttool::FigletKind::kTlf, "OUT.tlf", {"toilet", "-w", "10000", "-f", "./OUT.tlf"}},
  };
  const std::string bundled = std::string(BORVANTE_SOURCE_DIR) + "/fonts/";
  const char* const texts[] = {"Hola", "a b", "Añejo ÄÖÜ äöü ß", "☺ ░▓ ┼╬ ⌂ £¥ αΣ"};
  for (const Client& client : clients) {
    if (!Output({client.command[0], "-v"})) {
      ADD_FAILURE() << client.command[0] << " is missing: install the Debian package " << client.command[0];
      continue;
    }
    for (const char* name : {"NORMAL.FNT", "FINO8.FNT"}) {
      const fnttool::LoadedFont font = fnttool::LoadPreviewFont(bundled + name);
      for (bool shadow : {false, true}) {
        borvante::BannerStyle style;
        style.doShadow = shadow;
        Sandbox::Write(client.file, fnttool::FigletFont(font.glyphs.data(), font.rows, client.kind, style, "test"));
        for (const char* text : texts) {
          std::vector<std::string> command = client.command;
          command.push_back(text);
          const std::optional<std::string> drawn = Output(command);
          ASSERT_TRUE(drawn) << client.command[0] << " refused the font " << name;
          std::vector<std::string> leftOut;
          const std::string want = fnttool::BannerUtf8(font, fnttool::TextToCp437(text, leftOut), style);
          ASSERT_TRUE(leftOut.empty()) << text;
          EXPECT_EQ(Rows(*drawn), Rows(want)) << client.command[0] << " " << name << (shadow ? " -s " : " ") << text;
        }
      }
    }
  }
}

TEST(FigletExport, HeaderAndCodeTags) {
  std::string glyphs(256 * 2, '\0');
  glyphs['X' * 2 + 0] = '\x81';  // X stands on row 1 of 2: the baseline
  const std::string flf = fnttool::FigletFont(reinterpret_cast<const uint8_t*>(glyphs.data()), 2,
                                               fnttool::FigletKind::kFlf, {}, "one\ntwo");
  // Hardblank $, 2 rows, baseline 1, the longest line in bytes (X's top row: two 3-byte █,
  // six hardblanks, the endmark), full width (-1), 2 comment lines, left to right, full
  // layout 0, and 153 code-tagged: 255 codes less the 95 ASCII and 7 German ones.
  EXPECT_EQ(flf.substr(0, flf.find('\n')), "flf2a$ 2 1 13 -1 2 0 0 153");
  EXPECT_NE(flf.find("\none\ntwo\n$$$$$$$$@\n$$$$$$$$@@\n"), std::string::npos);  // the space
  EXPECT_NE(flf.find("\n█$$$$$$█@\n$$$$$$$$@@\n"), std::string::npos);          // X
  EXPECT_NE(flf.find("\n0x263A  CP437 0x01 ☺\n"), std::string::npos);
  EXPECT_EQ(flf.find("0x00C4"), std::string::npos);  // Ä is among the required ones
  const std::string tlf = fnttool::FigletFont(reinterpret_cast<const uint8_t*>(glyphs.data()), 2,
                                               fnttool::FigletKind::kTlf, {}, "");
  EXPECT_EQ(tlf.substr(0, tlf.find('\n')), "tlf2a$ 2 1 13 -1 0 0 0 153");
}

}  // namespace
