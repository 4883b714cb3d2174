// SPDX-License-Identifier: MIT
// The key decoder: terminal bytes to PC keystrokes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/keyboard.h"

using platform::KeyDecoder;
using platform::Keystroke;
using namespace std::string_view_literals;

namespace {

using Keys = std::vector<Keystroke>;

// Extended keys hold a scan code in the high byte and zero in the low byte. Characters sit in the
// low byte alone, so 0x4B00 (Left) and 'a' can stand in one list without clashing.
constexpr Keystroke kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00,
                    kHome = 0x4700, kEnd = 0x4F00, kIns = 0x5200, kDel = 0x5300,
                    kPgUp = 0x4900, kPgDn = 0x5100, kF1 = 0x3B00;
// F1 to F10 have consecutive high bytes: F(5) is 0x3B00 + 4 * 0x100 = 0x3F00 and F(10) is 0x4400.
// F11 and F12 do not continue that run, so they are named outright. An n above 12 would also give
// 0x8600, so callers keep to 1 through 12.
constexpr Keystroke F(int n) { return n <= 10 ? static_cast<Keystroke>(kF1 + (n - 1) * 0x100) : n == 11 ? 0x8500 : 0x8600; }

// Takes keys until Next has none ready. Bytes of an unfinished sequence stay in the decoder, so a
// test can feed, drain, feed the rest and drain again. The loop tests whether a key is present,
// not its value, so a keystroke of 0 would not end it early.
Keys Drain(KeyDecoder& d) {
  Keys out;
  while (std::optional<Keystroke> k = d.Next()) out.push_back(*k);
  return out;
}

void Append(Keys& to, const Keys& more) { to.insert(to.end(), more.begin(), more.end()); }

// Makes the input readable in a failure message: the ESC byte comes out as the four characters
// \x1b, while '[' and 'A' stay as they are. A real backslash is not doubled, so the text is for
// reading and cannot be turned back into bytes.
std::string Shown(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (char c : bytes) {
    // Where char is signed, 0xC3 would be negative and the shift would index in front of kHex. As
    // an unsigned value it gives kHex[12] and kHex[3], "c3".
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      s += c;
    } else {
      s += "\\x";
      s += kHex[b >> 4];
      s += kHex[b & 15];
    }
  }
  return s;
}

// One input and the full list of keys it must give; an empty list means the input gives no key.
// The family serves only as a label in traces. A view made from a plain literal stops at the first
// NUL, so a row with a NUL inside needs the sv suffix.
struct Row {
  const char* family;
  std::string_view bytes;
  Keys keys;
};

// Complete input: every key comes at once, without waiting for the Esc timeout.
// Rows ending in 'z' show that a dropped sequence takes none of the bytes after it.
const Row kRows[] = {
    // Cursor and editing keys.
    {"xterm", "\x1b[A", {kUp}},
    {"xterm", "\x1b[B", {kDown}},
    {"xterm", "\x1b[C", {kRight}},
    {"xterm", "\x1b[D", {kLeft}},
    {"xterm", "\x1b[H", {kHome}},
    {"VTE", "\x1b[F", {kEnd}},
    {"xterm app cursor", "\x1bOA", {kUp}},
    {"VTE app cursor", "\x1bOH\x1bOF", {kHome, kEnd}},
    {"all", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {kIns, kDel, kPgUp, kPgDn}},
    {"Linux console, tmux", "\x1b[1~\x1b[4~", {kHome, kEnd}},
    {"rxvt", "\x1b[7~\x1b[8~", {kHome, kEnd}},
    // xterm modifiers: Shift, Ctrl and Alt give the plain cursor key; Meta gives nothing.
    {"xterm Shift+Up", "\x1b[1;2A", {kUp}},
    {"xterm Shift+Del", "\x1b[3;2~", {kDel}},
    {"xterm Ctrl+Left/Right", "\x1b[1;5D\x1b[1;5C", {kLeft, kRight}},
    {"xterm Ctrl+Home/End, Alt+Home", "\x1b[1;5H\x1b[1;5F\x1b[1;3H", {kHome, kEnd, kHome}},
    {"xterm Ctrl+PgUp/PgDn", "\x1b[5;5~\x1b[6;5~", {kPgUp, kPgDn}},
    {"xterm Ctrl+Shift+Right, Ctrl+Alt+Ins", "\x1b[1;6C\x1b[2;7~", {kRight, kIns}},
    {"xterm Ctrl+Up, Alt+Left, Ctrl+Del, Meta+Left", "\x1b[1;5A\x1b[1;3D\x1b[3;5~\x1b[1;9Dz",
     {kUp, kLeft, kDel, 'z'}},
    {"older xterm, konsole SS3 modifier", "\x1bO5C\x1bO2P", {kRight, 0x5400}},
    // st outside keypad transmit mode: Delete CSI P, Insert CSI 4 h, Ctrl+Insert CSI L.
    {"st Delete, Insert, Ctrl+Insert", "\x1b[P\x1b[4h\x1b[L", {kDel, kIns, kIns}},
    {"other modes are no key", "\x1b[3h\x1b[4;1h\x1b[2Lz", {'z'}},
    // Function keys.
    {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {F(1), F(2), F(3), F(4)}},
    {"all F5-F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {F(5), F(6), F(7), F(8), F(9), F(10), F(11), F(12)}},
    {"rxvt F1-F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {F(1), F(2), F(3), F(4)}},
    {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {F(1), F(2), F(3), F(4), F(5)}},
    {"kitty F2, F3", "\x1b[Q\x1b[13~", {F(2), F(3)}},
    {"xterm Shift/Ctrl/Alt+F1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", {0x5400, 0x5E00, 0x6800}},
    {"xterm Shift/Ctrl/Alt+F10", "\x1b[21;2~\x1b[21;5~\x1b[21;3~", {0x5D00, 0x6700, 0x7100}},
    {"xterm Shift/Ctrl/Alt+F11", "\x1b[23;2~\x1b[23;5~\x1b[23;3~", {0x8700, 0x8900, 0x8B00}},
    {"xterm Shift/Ctrl/Alt+F12", "\x1b[24;2~\x1b[24;5~\x1b[24;3~", {0x8800, 0x8A00, 0x8C00}},
    {"xterm Ctrl+Alt+F5: Alt wins", "\x1b[15;7~", {0x6C00}},
    {"xterm Ctrl+F3 (not a position report)", "\x1b[1;5R", {0x6000}},
    // rxvt's own modifier forms.
    {"rxvt Shift+arrows", "\x1b[a\x1b[d", {kUp, kLeft}},
    {"rxvt Ctrl+arrows", "\x1bOd\x1bOc\x1bOaz", {kLeft, kRight, kUp, 'z'}},
    {"rxvt Shift+Ins/End", "\x1b[2$\x1b[8$", {kIns, kEnd}},
    {"rxvt Ctrl+Home/PgUp/Del", "\x1b[7^\x1b[5^\x1b[3^", {kHome, kPgUp, kDel}},
    {"rxvt Ctrl+Shift+End", "\x1b[8@", {kEnd}},
    {"rxvt Shift+F3, Shift+F10, Shift+F11", "\x1b[25~\x1b[34~\x1b[23$", {0x5600, 0x5D00, 0x8700}},
    {"rxvt Ctrl+F1", "\x1b[11^", {0x5E00}},
    {"rxvt Alt+Up, Alt+Home, Alt+F1", "\x1b\x1b[A\x1b\x1b[7~\x1b\x1bOPz", {kUp, kHome, 'z'}},
    {"all Shift+Tab", "\x1b[Z", {0x0F00}},
    {"xterm keypad application mode", "\x1bOM\x1bOq\x1bOk", {13, '1', '+'}},
    {"Linux console keypad 5", "\x1b[Gz", {'z'}},
    // kitty's CSI u and xterm's modifyOtherKeys.
    {"kitty Enter, Esc, Tab, Backspace", "\x1b[13u\x1b[27u\x1b[9u\x1b[127u", {13, 27, 9, 8}},
    {"kitty Ctrl+Backspace, Shift+Tab", "\x1b[127;5u\x1b[9;2u", {0x7F, 0x0F00}},
    {"kitty Ctrl+a, Alt+a, Shift+a", "\x1b[97;5u\x1b[97;3u\x1b[97;2u", {1, 0x1E00, 'A'}},
    {"kitty shifted key, text", "\x1b[49:33;2u\x1b[97;2;65u", {'!', 'A'}},
    {"kitty n tilde", "\x1b[241u", {0xA4}},
    {"kitty releases", "\x1b[97;1:3u\x1b[1;5:3Dz", {'z'}},
    {"kitty keypad Left, 0 with Num Lock", "\x1b[57417u\x1b[57399;129u", {kLeft, '0'}},
    {"kitty Left Shift alone, Super+a", "\x1b[57441;2u\x1b[97;9uz", {'z'}},
    {"xterm modifyOtherKeys", "\x1b[27;5;97~\x1b[27;2;13~\x1b[27;5;13~", {1, 13, 10}},
    // Reports and strings the terminal sends on its own.
    {"cursor position reports", "\x1b[24;80R\x1b[1;1Rz", {'z'}},
    {"focus in/out", "\x1b[I\x1b[Oz", {'z'}},
    {"device attributes", "\x1b[?62;22c\x1b[>1;4000;0cz", {'z'}},
    {"OSC with BEL", "\x1b]11;rgb:0000/0000/0000\x07z", {'z'}},
    {"OSC with ST", "\x1b]11;rgb:0000/0000/0000\x1b\\z", {'z'}},
    {"DCS", "\x1bP1$r0m\x1b\\z", {'z'}},
    {"bracketed paste", "\x1b[200~h\xc3\xb1\r\x1b[201~", {'h', 0xA4, 13}},
    {"unknown", "\x1b[99~\x1b[1;5X\x1b[5Az", {'z'}},
    // Broken sequences lose nothing that follows.
    {"Enter inside a CSI", "\x1b[1;\r", {13}},
    {"ESC inside a CSI", "\x1b[1\x1b[A", {kUp}},
    {"ESC ends an OSC", "\x1b]0;t\x1b[A", {kUp}},
    // Alt.
    {"Alt+letters", "\x1b" "a\x1bZ\x1bm\x1bq", {0x1E00, 0x2C00, 0x3200, 0x1000}},
    {"Alt+digits", "\x1b" "1\x1b" "9\x1b" "0", {0x7800, 0x8000, 0x8100}},
    {"Alt with others", "\x1b;\x1b\x7f\x1b\r\x1b\xc3\xb1z", {'z'}},
    {"Esc then a key", "\x1b\x1b" "a", {27, 0x1E00}},
    // Control bytes.
    {"Enter", "\r\n\r\r\n\n\r", {13, 13, 13, 13, 13}},
    {"Tab, Ctrl+A, Ctrl+Space", "\t\x01\0z"sv, {9, 1, 'z'}},
};

// A new decoder for each row keeps one row's leftovers out of the next. The first drain must
// already hold the whole list, and the drain after Expire must be empty, so a decoder that gives
// the right key late fails too.
TEST(KeyDecoder, DecodesTerminalForms) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.family) + ": " + Shown(row.bytes));
    KeyDecoder d;
    d.Feed(row.bytes);
    // In the xterm rows the modifier parameter is one more than the sum of Shift 1, Alt 2 and Ctrl
    // 4. For ESC [ 15 ; 7 ~ that leaves 6, Ctrl and Alt together, and the expected 0x6C00 is
    // Alt+F1 (0x6800) plus four steps to F5. In the Enter row CR LF counts once while a lone CR or
    // LF counts by itself, so seven bytes make five keys.
    EXPECT_EQ(Drain(d), row.keys);
    d.Expire();
    EXPECT_EQ(Drain(d), Keys{}) << "held back until the timeout";
  }
}

// The end of a Feed says nothing about the end of a key, since a read from a terminal can stop
// anywhere. Each row must give the same keys however its bytes are divided, with no Expire in
// between.
TEST(KeyDecoder, SequencesSplitAtAnyPoint) {
  const Row rows[] = {
      {"", "\x1b[1;5D", {kLeft}},
      {"", "\x1bOP", {kF1}},
      {"", "\x1b[[A", {kF1}},
      {"", "\x1b[2$", {kIns}},
      {"", "\x1b[27;5;97~", {1}},
      {"", "\x1b\x1b[A", {kUp}},
      {"", "\x1b[4h", {kIns}},
      {"", "\xc3\xb1\xf0\x9f\x98\x80", {0xA4}},
      {"", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\", {}},
      {"", "\x1b[200~x\x1b[201~", {'x'}},
      {"", "\r\n", {13}},
  };
  for (const Row& row : rows) {
    // The cut runs from 0 through the size, so the six bytes of ESC [ 1 ; 5 D are tried at seven
    // places. At both ends one of the pieces is empty, and feeding it must change nothing.
    for (size_t cut = 0; cut <= row.bytes.size(); ++cut) {
      SCOPED_TRACE(Shown(row.bytes) + " cut at " + std::to_string(cut));
      KeyDecoder d;
      d.Feed(row.bytes.substr(0, cut));
      // Draining between the pieces is what catches a hasty decoder: after a cut behind ESC it
      // must not give 27 yet. Keys already complete may come out here, as with CR LF cut in the
      // middle, where 13 comes first and the LF then adds nothing.
      Keys keys = Drain(d);
      d.Feed(row.bytes.substr(cut));
      Append(keys, Drain(d));
      EXPECT_EQ(keys, row.keys);
    }
    SCOPED_TRACE(Shown(row.bytes) + " byte by byte");
    KeyDecoder d;
    Keys keys;
    for (char c : row.bytes) {
      // The view points at the loop variable, which changes on the next pass, so the decoder has
      // to take the byte during Feed and not hold on to the view.
      d.Feed(std::string_view(&c, 1));
      Append(keys, Drain(d));
    }
    EXPECT_EQ(keys, row.keys);
  }
}

// Every row ends where more bytes could still follow, so only the timeout can settle it. A lone
// ESC becomes 27 and ESC O becomes Alt+O, but a sequence that has gone further is dropped without
// turning its bytes into typed characters.
TEST(KeyDecoder, ExpireSettlesWhatIsCutShort) {
  const Row rows[] = {
      {"lone ESC is Esc", "\x1b", {27}},
      {"Esc twice", "\x1b\x1b", {27, 27}},
      {"a key, then Esc", "x\x1b", {'x', 27}},
      {"Esc, then part of a sequence", "\x1b\x1b[1", {27}},
      {"CSI cut short", "\x1b[1;5", {}},
      {"ESC [ alone is Alt+[", "\x1b[", {}},
      {"ESC O alone is Alt+O", "\x1bO", {0x1800}},
      {"ESC P alone is Alt+P", "\x1bP", {0x1900}},
      {"SS3 cut short", "\x1bO5", {}},
      {"OSC cut short", "\x1b]0;title\x1b", {}},
      {"UTF-8 cut short", "\xe2\x82", {}},
      {"Alt with UTF-8 cut short", "\x1b\xc3", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.family);
    KeyDecoder d;
    d.Feed(row.bytes);
    // Keys from before and after the timeout are joined, so the test fixes their order but not the
    // side on which each one appears.
    Keys keys = Drain(d);
    // Waiting is what tells a caller that a timeout is needed, so it must hold for every row once
    // the finished keys are out.
    EXPECT_TRUE(d.Waiting());
    d.Expire();
    // This is checked before the drain on purpose: Waiting is about undecided bytes, not about
    // keys ready to be taken. For a lone ESC it is already false while the 27 is still to be
    // fetched.
    EXPECT_FALSE(d.Waiting());
    Append(keys, Drain(d));
    EXPECT_EQ(keys, row.keys);
    // An ordinary letter exposes leftover state. After an unsettled ESC it would turn into Alt+a,
    // 0x1E00, and inside an unfinished OSC it would be swallowed as text.
    d.Feed("a");
    EXPECT_EQ(Drain(d), Keys{'a'}) << "decoding goes on after the timeout";
  }
}

// Expire has to put its 27 behind the keys not yet taken, without overtaking or clearing them. It
// must also end the ESC state at once, or the 'c' fed next would come out as Alt+c.
TEST(KeyDecoder, ExpireKeepsKeysInOrder) {
  KeyDecoder d;
  d.Feed("ab\x1b");
  d.Expire();  // before the keys were taken
  d.Feed("c");
  EXPECT_EQ(Drain(d), (Keys{'a', 'b', 27, 'c'}));
}

// CR gives Enter at once instead of waiting to see whether LF follows. The decoder then remembers
// the CR, and an LF that comes before the timeout is taken as part of it and gives nothing.
TEST(KeyDecoder, LineFeedJoinsTheReturnOfItsOwnBurstOnly) {
  KeyDecoder d;
  d.Feed("\r");
  EXPECT_EQ(Drain(d), Keys{13});
  // The key is already out, yet the decoder still waits, because the meaning of a following LF is
  // open.
  EXPECT_TRUE(d.Waiting());
  d.Feed("\n");  // within the timeout: the same Enter
  EXPECT_EQ(Drain(d), Keys{});

  d.Feed("\r");
  EXPECT_EQ(Drain(d), Keys{13});
  // Without this the LF below would be joined to the CR and the second key would be lost.
  d.Expire();
  EXPECT_FALSE(d.Waiting());
  d.Feed("\n");  // a later Ctrl+J
  EXPECT_EQ(Drain(d), Keys{13});
}

// The erase character decides which of the two bytes is Backspace. The byte equal to it gives 0x08
// and the other gives 0x7F, the code the kitty row above expects for Ctrl+Backspace.
TEST(KeyDecoder, EraseCharacterIsBackspace) {
  struct {
    uint8_t erase;
    char byte;
    Keystroke key;
  } const cases[] = {
      {0x7F, '\x7f', 0x0008}, {0x7F, '\x08', 0x007F},
      {0x08, '\x08', 0x0008}, {0x08, '\x7f', 0x007F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.erase});
    KeyDecoder d(c.erase);
    d.Feed(std::string_view(&c.byte, 1));
    EXPECT_EQ(Drain(d), Keys{c.key});
    // The second decoder starts with the opposite setting, so a SetErase without effect would
    // show. With erase 0x7F it starts at 0x08, and the byte 0x7F would then give 0x7F instead of
    // 0x08.
    KeyDecoder e(c.erase == 0x7F ? 0x08 : 0x7F);
    e.SetErase(c.erase);
    e.Feed(std::string_view(&c.byte, 1));
    EXPECT_EQ(Drain(e), Keys{c.key});
  }
}

// The literals reach the decoder as UTF-8, so ñ arrives as c3 b1 and must leave as the single code
// 0xA4. Capitals that CP437 lacks fall back to the bare letter, as Á does to 'A'. No Expire is
// called, because a character is complete with its last byte.
TEST(KeyDecoder, TypedUtf8BecomesCp437) {
  const Row rows[] = {
      {"", "ñ", {0xA4}}, {"", "Ñ", {0xA5}}, {"", "á", {0xA0}}, {"", "é", {0x82}},
      {"", "í", {0xA1}}, {"", "ó", {0xA2}}, {"", "ú", {0xA3}}, {"", "ü", {0x81}},
      {"", "É", {0x90}}, {"", "¿", {0xA8}}, {"", "¡", {0xAD}}, {"", "Á", {'A'}},
      {"", "Ó", {'O'}}, {"", "\u00A0", {0xFF}},
      // Look-alikes that input methods give in place of a CP437 character.
      {"", "β", {0xE1}}, {"", "μ", {0xE6}}, {"", "∅", {0xED}},
      // No CP437 code: nothing. A symbol that only stands in for a code in fonts gives
      // none; glyphs of control codes are not those keys.
      {"", "▪", {}}, {"", "€", {}}, {"", "日", {}}, {"", "😀", {}}, {"", "♪", {}}, {"", "⌂", {}}, {"", "☺", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.bytes));
    KeyDecoder d;
    d.Feed(row.bytes);
    EXPECT_EQ(Drain(d), row.keys);
  }
}

// Some of these have the right shape but a value that is not allowed: ed a0 80 works out to U+D800
// and f4 90 80 80 to U+110000. Others break off early, and only the next byte shows it.
TEST(KeyDecoder, InvalidUtf8IsDroppedWithoutItsNeighbours) {
  const std::string_view bad[] = {
      "\x80",             // stray continuation byte
      "\xc0\x80",         // overlong NUL
      "\xe0\x80\x80",     // overlong
      "\xed\xa0\x80",     // surrogate
      "\xf4\x90\x80\x80", // beyond U+10FFFF
      "\xf5\x80",         // no such lead byte
      "\xff\xfe",
      "\xc3",             // cut short by the next character
      "\xe2\x82",
      "\xf0\x9f\x98",
  };
  for (std::string_view b : bad) {
    SCOPED_TRACE(Shown(b));
    KeyDecoder d;
    d.Feed("a");
    d.Feed(b);
    // For the rows that break off, this 'b' is the byte that ends the broken character. It must
    // then be decoded afresh, not thrown away with the bytes before it.
    d.Feed("b");
    EXPECT_EQ(Drain(d), (Keys{'a', 'b'}));
    // The 'b' has settled everything, so a broken character must not leave the caller waiting for
    // a timeout.
    EXPECT_FALSE(d.Waiting());
  }
  KeyDecoder d;
  // If the byte that broke the first character were dropped along with it, only a stray b1 would
  // be left and no key would come.
  d.Feed("\xc3\xc3\xb1");  // the second lead byte starts a good character
  EXPECT_EQ(Drain(d), Keys{0xA4});
}

// However long a sequence grows, the decoder must remember that it is inside one until a final
// byte, a terminator or the timeout. Giving up at some length would spill the rest as typed
// characters.
TEST(KeyDecoder, OverlongSequencesAreDiscardedWhole) {
  {
    SCOPED_TRACE("endless CSI parameters, then a final byte");
    KeyDecoder d;
    d.Feed("\x1b[");
    for (int i = 0; i < 1000; ++i) {
      d.Feed(std::string(100, '1'));
      // Asking after each piece shows at once if a digit leaks out as a key, and the assertion
      // stops the test there instead of repeating the failure a thousand times.
      ASSERT_EQ(d.Next(), std::nullopt);
    }
    EXPECT_TRUE(d.Waiting());
    // The 'A' is the final byte of the long sequence and goes with it. It must give neither a
    // letter nor the Up key that a short ESC [ A would give; only the 'z' behind it counts.
    d.Feed("Az");
    EXPECT_EQ(Drain(d), Keys{'z'});
  }
  {
    SCOPED_TRACE("long OSC, terminated");
    KeyDecoder d;
    d.Feed("\x1b]52;c;" + std::string(500, 'Q') + "\x07z");
    EXPECT_EQ(Drain(d), Keys{'z'});
  }
  {
    SCOPED_TRACE("endless OSC, ended by the timeout");
    KeyDecoder d;
    d.Feed("\x1b]");
    for (int i = 0; i < 1000; ++i) {
      d.Feed(std::string(100, 'x'));
      ASSERT_EQ(d.Next(), std::nullopt);
    }
    // No terminator has come, so without the timeout the 'q' would be one more byte of OSC text.
    d.Expire();
    d.Feed("q");
    EXPECT_EQ(Drain(d), Keys{'q'});
  }
}

// The paste markers give no keys, and what stands between them is decoded as if typed, so an arrow
// sequence in the paste still counts as Left.
TEST(KeyDecoder, LongPasteArrivesKeyByKeyInOrder) {
  std::string bytes = "\x1b[200~";
  Keys expected;
  // Each pass adds exactly one key, whatever its number of bytes, so the loop makes 100000 passes.
  // Seven passes add eleven bytes: two for ñ, two for CR LF, three for the arrow and four letters.
  for (int i = 0; expected.size() < 100000; ++i) {
    switch (i % 7) {
      case 0: bytes += "\xc3\xb1"; expected.push_back(0xA4); break;
      case 3: bytes += "\r\n"; expected.push_back(13); break;
      case 5: bytes += "\x1b[D"; expected.push_back(kLeft); break;
      default: bytes += static_cast<char>('a' + i % 26); expected.push_back('a' + i % 26);
    }
  }
  bytes += "\x1b[201~";
  KeyDecoder d;
  Keys keys;
  // 4093 is one more than a multiple of the eleven-byte pattern, so each read ends one byte
  // further into it than the last. The 38 cuts in about 157000 bytes thus fall at every place in
  // the pattern, including inside ñ, CR LF and the arrow.
  for (size_t at = 0; at < bytes.size(); at += 4093) {  // reads that cut sequences
    d.Feed(std::string_view(bytes).substr(at, 4093));
    Append(keys, Drain(d));
  }
  EXPECT_EQ(keys, expected);
}

}  // namespace
