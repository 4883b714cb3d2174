// SPDX-License-Identifier: MIT
// borvante-banner's placing of a banner in the width (-l, -c, -r, -x) and its direction
// (-R), with --crop and --half, on whole runs.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/program_support.h"
#include "tools/banner/options.h"
#include "tools/banner/run.h"

namespace {

using namespace bannertool;
using testing_support::MakeFont;
using testing_support::Sandbox;

// The drawing of `args` with a font whose only pixels are those of 'I' (two rows, the
// middle two columns) and 'L' (its left column on both rows and the bottom row).
std::string Drawn(std::vector<std::string> args) {
  Sandbox dir;
  dir.Write("NORMAL.FNT", MakeFont(4, [](int c, int r) {
              if (c == 'I') return r == 1 || r == 2 ? 0x18 : 0;
              if (c == 'L') return r == 1 ? 0x80 : r == 2 ? 0xFF : 0;
              return 0;
            }));
  args.insert(args.begin(), "borvante-banner");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const Parsed parsed = ParseArgs(static_cast<int>(args.size()), argv.data(), Lang::kEnglish);
  EXPECT_EQ(parsed.action, Action::kRun) << parsed.error;
  platform::RunEnv run;
  const int out = ::open("OUT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = ::open("/dev/null", O_RDONLY);
  std::string err;
  EXPECT_EQ(Run(parsed.options, Lang::kEnglish, run, in, out, err), 0) << err;
  ::close(in);
  ::close(out);
  return Sandbox::Read("OUT");
}

TEST(BannerPlace, EachBannerInTheWidthAsFigletPlacesIt) {
  const std::string blank(8, ' ');
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"-w", "20", "I"}, blank + "\n   ██   \n   ██   \n" + blank + "\n"},
      {{"-l", "-w", "20", "I"}, blank + "\n   ██   \n   ██   \n" + blank + "\n"},
      // Half the spare columns before it, rounded down; to the right, a column short.
      {{"-c", "-w", "21", "I"}, "      " + blank + "\n         ██   \n         ██   \n      " + blank + "\n"},
      {{"-r", "-w", "20", "I"}, "           " + blank + "\n              ██   \n              ██   \n           " + blank + "\n"},
      // With --crop the banner keeps its width: its rows start in one column, and rows
      // left empty stay empty.
      {{"-c", "--crop", "-w", "26", "IL"}, "        ██   █\n        ██   ████████\n"},
      {{"-c", "--half", "--crop", "-w", "26", "I"}, "            ██\n"},
      // Right to left: the characters in reverse order, to the right unless told.
      {{"-R", "--crop", "-w", "18", "IL"}, " █          ██\n ████████   ██\n"},
      {{"-R", "-x", "--crop", "-w", "18", "IL"}, " █          ██\n ████████   ██\n"},
      {{"-R", "-l", "--crop", "-w", "18", "IL"}, "█          ██\n████████   ██\n"},
      // A banner as wide as the width, or wider, and no width at all: not moved.
      {{"-r", "--crop", "-w", "8", "I"}, "   ██\n   ██\n"},
      {{"-c", "--crop", "-w", "0", "I"}, "   ██\n   ██\n"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(Drawn(c.args), c.out) << shown;
  }
}

}  // namespace
