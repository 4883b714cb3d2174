// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "program/msgfile.h"

using borvante::BannerLines;
using borvante::InsertBanners;
using borvante::IsMarkerLine;
using borvante::LineEndOf;
using borvante::LineEndScan;

namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(BORVANTE_SOURCE_DIR) / "tests/fixtures/fidomsg" / name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Replace(std::string s, std::string_view from, std::string_view to) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out += s[i++];
    }
  }
  return out;
}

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
    const std::string original = Fixture(c.file);
    const std::string own = LineEndOf(original) == "\n" ? "\n" : "\r";
    for (std::string end : {std::string("\r"), std::string("\n"), std::string("\r\n")}) {
      std::string msg = Replace(original, own, end);
      size_t at = msg.rfind(c.firstClosing, 0) == 0 ? 0 : msg.find(end + c.firstClosing);
      ASSERT_NE(at, std::string::npos) << c.file;
      if (at > 0) at += end.size();
      std::string expected = msg.substr(0, at) + Replace(kBanners, "\r\n", end) + msg.substr(at);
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

// When the lines before the closing ones end in the mail editor's hard line mark, every
// banner line gets it; quotes, kludges and the lines from the closing one on do not tell.
TEST(MessageRewrite, HardLineMarkIsTakenFromTheLinesBeforeTheClosingOne) {
  struct Case {
    const char* name;
    std::string message, result;
  };
  const Case cases[] = {
      {"a marked line", "a<<\n---\n", "a<<\nB<<\n<<\n---\n"},
      {"in CR LF", "a<<\r\n\r\n---\r\n", "a<<\r\n\r\nB<<\r\n<<\r\n---\r\n"},
      {"only the mark", "<<\n---\n", "<<\nB<<\n<<\n---\n"},
      {"among unmarked lines", "a \nb<<\nc\n---\n", "a \nb<<\nc\nB<<\n<<\n---\n"},
      {"not at the end", "a<< \n---\n", "a<< \nB\n\n---\n"},
      {"half a mark", "a<\n<\n---\n", "a<\n<\nB\n\n---\n"},
      {"a quote", " PP> a<<\n---\n", " PP> a<<\nB\n\n---\n"},
      {"a kludge", "\x01PID: x<<\n---\n", "\x01PID: x<<\nB\n\n---\n"},
      {"the closing line", "... tag<<\n---\n", "B\n\n... tag<<\n---\n"},
      {"behind the closing line", "a\n---\n * Origin: x<<\n", "a\nB\n\n---\n * Origin: x<<\n"},
      {"a '>' far in is no quote", "0123456789> a<<\n---\n", "0123456789> a<<\nB<<\n<<\n---\n"},
  };
  for (const Case& c : cases)
    for (size_t chunk : kChunks) EXPECT_EQ(InsertBanners(c.message, "B\r\n\r\n", chunk), c.result) << c.name << ", " << chunk;
}

// The mail editor reading its file back with hard lines on: a line that ends in the mark
// is a line of its own, the mark removed; every other line is joined to the next as
// soft-wrapped text, unless it is blank, a kludge, a quote, starts with three identical
// non-blank characters, or starts with " * Origin: " or "SEEN-BY: ". Without hard lines
// every line is its own.
std::vector<std::string> EditorReadsBack(std::string_view file, bool hardLines) {
  std::vector<std::string> lines, read;
  for (size_t pos = 0; pos < file.size();) {
    const size_t lf = file.find('\n', pos);
    lines.emplace_back(file.substr(pos, lf - pos));
    pos = lf == std::string_view::npos ? file.size() : lf + 1;
  }
  if (!hardLines) return lines;
  auto standsAlone = [](const std::string& l) {
    return l.find_first_not_of(' ') == std::string::npos || l[0] == '\x01' ||
           l.substr(0, 10).find('>') != std::string::npos ||
           (l.size() >= 3 && l[0] != ' ' && l[0] == l[1] && l[1] == l[2]) || l.rfind(" * Origin: ", 0) == 0 ||
           l.rfind("SEEN-BY: ", 0) == 0;
  };
  std::string joined;
  for (const std::string& l : lines) {
    if (l.size() >= 2 && l.compare(l.size() - 2, 2, "<<") == 0) {
      read.push_back(joined + l.substr(0, l.size() - 2));
      joined.clear();
    } else if (standsAlone(l)) {
      read.push_back(joined + l);
      joined.clear();
    } else {
      joined += l;
    }
  }
  if (!joined.empty()) read.push_back(joined);
  return read;
}

// A message as the mail editor on Linux writes it for an external editor, hard lines
// marked: greeting, quotes, a paragraph it wrapped, the signature, tagline, tear line,
// origin.
const std::string kEditorFile =
    "Hola Pepe!<<\n"
    "\n"
    " PP> \xA8Vienes a la reuni\xA2n del s\xA0" "bado?\n"
    " PP> Trae los disquetes.\n"
    "\n"
    "S\xA1, all\xA1 estar\x82. Llevo el m\xA2" "dem nuevo y el cable \n"
    "que me prestaste la otra vez, por si el tuyo sigue \n"
    "sin funcionar.<<\n"
    "\n"
    "Saludos,<<\n"
    "Juan<<\n"
    "\n"
    "... Si funciona, no lo toques.<<\n"
    "--- GoldED+/LNX 1.1.5\n"
    " * Origin: La BBS de Juan (2:341/14)\n";

std::string WithoutMarks(std::string s) { return Replace(std::move(s), "<<\n", "\n"); }

// Rows as a banner has them: pixels, a row with a gap, one of spaces only, the empty rows
// of the text that ends the run, and one that starts like a quote.
const std::vector<std::string> kRows = {"\xDB\xDB\xDB\xDB    ", "  \xDB\xDB  \xDB\xDB", "        ", "",
                                        " >\xDB\xDB  \xDB", "---\xDB\xDB"};

TEST(MessageRewrite, EveryBannerRowComesBackFromTheEditorAsItsOwnLine) {
  std::string banners;
  for (const std::string& row : kRows) banners += row + "\r\n";
  for (bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "hard lines marked" : "no marks");
    const std::string file = marked ? kEditorFile : WithoutMarks(kEditorFile);
    const std::string out = InsertBanners(file, banners);
    if (!marked) {
      std::string plain;
      for (const std::string& row : kRows) plain += row + "\n";
      const size_t at = file.find("... Si");
      EXPECT_EQ(out, file.substr(0, at) + plain + file.substr(at));  // byte for byte as it was
    }
    // The editor reads back its own lines and, just before the tagline, the rows.
    std::vector<std::string> want = EditorReadsBack(file, marked);
    const auto tagline = std::find(want.begin(), want.end(), "... Si funciona, no lo toques.");
    ASSERT_NE(tagline, want.end());
    want.insert(tagline, kRows.begin(), kRows.end());
    EXPECT_EQ(EditorReadsBack(out, marked), want);
  }
  // Unmarked rows in a marked message are joined with their neighbours.
  std::string plain;
  for (const std::string& row : kRows) plain += row + "\n";
  const size_t at = kEditorFile.find("... Si");
  const std::vector<std::string> garbled = EditorReadsBack(kEditorFile.substr(0, at) + plain + kEditorFile.substr(at), true);
  EXPECT_EQ(std::find(garbled.begin(), garbled.end(), kRows[1]), garbled.end());
}

}  // namespace
