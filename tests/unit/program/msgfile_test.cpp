// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "program/msgfile.h"
#include "tests/support/message_text.h"

using borvante::BannerLines;
using borvante::InsertBanners;
using borvante::IsMarkerLine;
using borvante::LineEndOf;
using borvante::LineEndScan;

namespace {

using testing_support::FidoFixture;
using testing_support::ReplaceAll;

TEST(MessageLines, Markers) {
  struct Case {
    const char* line;
    bool marker;
  };
  for (Case c : {Case{"---", true}, Case{"--- GoldED 2.51", true}, Case{"...", true}, Case{"... tagline", true},
                 Case{"-+-", true}, Case{" * Origin: whatever (2:236/77)", true}, Case{"---------- ruler", true},
                 Case{"......", true}, Case{"--", false}, Case{"-- signature", false}, Case{"--+", false},
                 Case{" *", false}, Case{" *Origin", false}, Case{"* Origin", false}, Case{" > ---", false},
                 Case{"\x01MSGID: 1:99/100", false}, Case{"", false}, Case{"SEEN-BY: 1/2", false},
                 Case{"..", false}, Case{"-+", false}}) {
    EXPECT_EQ(IsMarkerLine(c.line), c.marker) << '"' << c.line << '"';
  }
  EXPECT_TRUE(IsMarkerLine(std::string("---") + std::string(1000, 'x')));  // any length
}

TEST(MessageLines, LineEnds) {
  // "a" CR LF, "bb" CR, "c" LF, "" LF, "" CR, "" CR, "last" unended: a closing line is told
  // at the start of each of them.
  const std::pair<std::string, std::string> lines[] = {{"a", "\r\n"}, {"bb", "\r"}, {"c", "\n"},   {"", "\n"},
                                                       {"", "\r"},     {"", "\r"},   {"last", ""}};
  for (size_t k = 0; k < std::size(lines); ++k) {
    std::string message, want;
    for (size_t i = 0; i < std::size(lines); ++i) {
      const std::string text = (i == k ? "---" : "") + lines[i].first + lines[i].second;
      if (i == k) want += "B\r\n";  // in the message's line end, that of its first line
      message += text;
      want += text;
    }
    EXPECT_EQ(InsertBanners(message, "B\r\n"), want + "\r\n") << k;
  }
  EXPECT_EQ(InsertBanners("", "B\r\n"), "");
  EXPECT_EQ(InsertBanners("x\x8D---\r", "B\r\n"), "x\x8D---\r");  // 0x8D is a letter, not a line end
  EXPECT_EQ(LineEndOf("abc\ndef\r\n"), "\n");
  EXPECT_EQ(LineEndOf("abc\r\n"), "\r\n");
  EXPECT_EQ(LineEndOf("abc\rdef"), "\r");
  EXPECT_EQ(LineEndOf("abc"), "\r\n");
}

// The line end told from pieces as they come, a CR LF split between two of them too.
TEST(MessageLines, LineEndFromPieces) {
  struct Case {
    std::vector<std::string> pieces;
    const char* end;
  };
  const Case cases[] = {
      {{"abc\r", "\ndef"}, "\r\n"}, {{"abc\r", "def"}, "\r"}, {{"abc\r"}, "\r"},
      {{"ab", "c"}, "\r\n"},          {{"ab", "c\n"}, "\n"},    {{"a\x1A\n"}, "\r\n"},
      {{"", "\r\n"}, "\r\n"},
  };
  for (const Case& c : cases) {
    LineEndScan scan;
    for (const std::string& p : c.pieces) scan.Feed(p);
    EXPECT_EQ(scan.Result(), c.end) << c.pieces.front();
  }
}

// The banner file is read as a text file is: a line ends at CR, an LF right after it
// belongs to that end, a lone LF is a character, and the text ends at the first Ctrl-Z.
TEST(MessageLines, BannerFileLines) {
  struct Case {
    std::string file;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"A\r\n", {"A"}},
      {"A\r\nB", {"A", "B"}},
      {"\r\n\r\n", {"", ""}},
      {"A\rB\r\n", {"A", "B"}},
      {"A\r\r\n", {"A", ""}},
      {"A\nB\r\n", {"A\nB"}},
      {"A\r\n\x1A" "B\r\n", {"A"}},
      {"\x1A\x1A\r\n\r\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(BannerLines(c.file), c.lines) << testing::PrintToString(c.file);
}

const std::string kBanners = "\xDB\xDB  \r\n \xDB\xDB \r\n\r\n\r\n";
// The rewrite is fed in pieces: byte by byte, across every line end, and in one.
constexpr size_t kChunks[] = {1, 2, 3, 7, 65536};

// Real messages in their own line ends (CR, as packed) and as an editor on Linux (LF) or
// DOS (CR LF) writes them: the banners go before the first closing line, every other byte
// stays, and the unended last line gets the message's line end.
TEST(MessageRewrite, RealMessages) {
  struct Case {
    const char* file;
    const char* firstClosing;
  };
  for (Case c : {Case{"fsc0065-3kt-msg1-bare-tearline.txt", "---"},
                 Case{"fsc0065-3kt-msg4-quotes-trailing-spaces.txt", "--- SEAmail"},
                 Case{"fsc0065-3kt-msg7-tagline.txt", "... If is"},
                 Case{"ftnpacket-46984d00-echomail.txt", "--- CrashWrite"},
                 Case{"goldedplus-usr-tagline-example.txt", "... tagline"}}) {
    const std::string original = FidoFixture(c.file);
    const std::string own = LineEndOf(original) == "\n" ? "\n" : "\r";
    for (std::string end : {std::string("\r"), std::string("\n"), std::string("\r\n")}) {
      std::string msg = ReplaceAll(original, own, end);
      size_t at = msg.rfind(c.firstClosing, 0) == 0 ? 0 : msg.find(end + c.firstClosing);
      ASSERT_NE(at, std::string::npos) << c.file;
      if (at > 0) at += end.size();
      std::string expected = msg.substr(0, at) + ReplaceAll(kBanners, "\r\n", end) + msg.substr(at);
      if (msg.compare(msg.size() - end.size(), end.size(), end) != 0) expected += end;
      for (size_t chunk : kChunks)
        EXPECT_EQ(InsertBanners(msg, kBanners, chunk), expected)
            << c.file << " with " << end.size() << "-byte ends, in pieces of " << chunk;
    }
  }
}

TEST(MessageRewrite, EdgeCases) {
  struct Case {
    const char* name;
    std::string message, banners, result;
  };
  const Case cases[] = {
      {"no closing line", "hola\r\nadios", "B\r\n", "hola\r\nadios\r\n"},
      {"closing line first", "--- x\n", "B\r\n", "B\n--- x\n"},
      {"only the first of several", "a\n...\n---\n * Origin: x\n", "B\r\n", "a\nB\n...\n---\n * Origin: x\n"},
      {"empty message", "", "B\r\n", ""},
      {"empty banners", "a\r---\r", "", "a\r---\r"},
      {"unended banner line", "---\n", "B", "B\n---\n"},
      {"no line end at all", "--- solo", "B\r\n", "B\r\n--- solo\r\n"},
      {"text behind ctrl-z stays", "a\n---\n\x1A--- not this\r\x1A", "B\r\n", "a\nB\n---\n\x1A--- not this\r\x1A"},
      {"closing line behind ctrl-z is no closing line", "a\n\x1A---\n", "B\r\n", "a\n\x1A---\n"},
      {"kludges and high bytes kept", "\x01PID: x\r\n\x8D\xFF\r\n---\r\n", "B\r\n",
       "\x01PID: x\r\n\x8D\xFF\r\nB\r\n---\r\n"},
      {"long lines kept whole", std::string(300, 'x') + "\n" + "---" + std::string(300, 'y') + "\n", "B\r\n",
       std::string(300, 'x') + "\nB\n---" + std::string(300, 'y') + "\n"},
      {"mixed line ends each kept", "a\r\nb\nc\r---\n", "B\r\nC\r\n", "a\r\nb\nc\rB\r\nC\r\n---\n"},
  };
  for (const Case& c : cases)
    for (size_t chunk : kChunks) EXPECT_EQ(InsertBanners(c.message, c.banners, chunk), c.result) << c.name << ", " << chunk;
}

}  // namespace
