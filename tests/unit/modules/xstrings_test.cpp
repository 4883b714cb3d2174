// SPDX-License-Identifier: MIT
// XSTRINGS: insert, delete and read back in the bounded text, positions clamped.
#include <gtest/gtest.h>

#include "modules/xstrings.h"

using xstrings::XSTRING;

namespace {

struct Buffer {
  XSTRING x;
  Buffer(uint16_t size, std::string_view text) {
    x.Init(size);
    // Insert cuts the text at the capacity, so a text longer than size would be stored only in
    // part.
    x.Insert(0, text);
  }
  ~Buffer() { x.Release(); }
  // 255 is the most one GET can return, ample for the small buffers here.
  std::string Text() const { return x.GET(0, 255); }
};

TEST(Xstring, EmptyBufferGivesSpacesAndEmptyStrings) {
  Buffer b(9, "");
  for (int pos : {0, 1, 8, 9, 500, 65535}) EXPECT_EQ(b.x.GetChar(pos), ' ');
  for (int num : {0, 1, 255}) EXPECT_EQ(b.x.GET(0, static_cast<uint8_t>(num)), "");
}

TEST(Xstring, GetCharAtTheEndIgnoresDeletedBytes) {
  Buffer b(9, "abc");
  // The length drops to 2, and position 2 must then read as a space whatever byte the storage
  // still holds.
  b.x.Delete(2, 1);
  EXPECT_EQ(b.x.GetChar(2), ' ');
  EXPECT_EQ(b.x.GetChar(1), 'b');
}

TEST(Xstring, Delete) {
  struct Case {
    const char* text;
    uint16_t pos, num;
    const char* result;
  };
  // Deleting at or past the end changes nothing, and a count that runs over stops at the end: from
  // position 1 of "abcd", 100 removes just three characters.
  for (Case c : {Case{"abcd", 4, 1, "abcd"}, Case{"abcd", 5, 1, "abcd"}, Case{"abcd", 1, 100, "a"},
                 Case{"abcd", 1, 2, "ad"}, Case{"abcd", 0, 65535, ""}, Case{"abcd", 3, 0, "abcd"}}) {
    Buffer b(9, c.text);
    b.x.Delete(c.pos, c.num);
    EXPECT_EQ(b.Text(), c.result) << c.text << " " << c.pos << " " << c.num;
    EXPECT_EQ(b.x.Len(), std::string(c.result).size());
  }
}

TEST(Xstring, Insert) {
  struct Case {
    uint16_t size;
    const char* text;
    uint16_t pos;
    const char* s;
    const char* result;
  };
  // Capacity 9 with 7 characters leaves room for 2, so "xyz" loses its z and the old tail stays
  // whole. Position 7 in "ab" is brought back to 2, the end.
  for (Case c : {Case{9, "ab", 1, "xyz", "axyzb"}, Case{9, "abcdefg", 1, "xyz", "axybcdefg"},
                 Case{9, "abcdefghi", 1, "xyz", "abcdefghi"}, Case{9, "ab", 7, "x", "abx"},
                 Case{9, "", 0, "", ""}, Case{0, "", 0, "abc", ""}}) {
    Buffer b(c.size, c.text);
    b.x.Insert(c.pos, c.s);
    EXPECT_EQ(b.Text(), c.result) << c.text << " + " << c.s;
    EXPECT_LE(b.x.Len(), b.x.MaxLen());
  }
}

TEST(Xstring, AllByteValuesAreStored) {
  // The explicit length is needed because the first byte is 0, where a C string would end.
  Buffer b(4, std::string("\0\x1A\xFF", 3));
  EXPECT_EQ(b.x.Len(), 3);
  EXPECT_EQ(b.x.GetChar(0), 0);
  EXPECT_EQ(b.x.GetChar(2), 0xFF);
}

TEST(Xstring, Get) {
  Buffer b(9, "abc");
  EXPECT_EQ(b.x.GET(1, 255), "bc");
  EXPECT_EQ(b.x.GET(0, static_cast<uint8_t>(b.x.Len())), "abc");
  EXPECT_EQ(b.x.GET(3, 10), "");
  EXPECT_EQ(b.x.GET(7, 10), "");  // behind the text: nothing
}

TEST(Xstring, LongTextsComeOutIn255CharacterPieces) {
  XSTRING x;
  x.Init(600);
  for (int i = 0; i < 3; ++i) x.Insert(x.Len(), std::string(200, static_cast<char>('a' + i)));
  EXPECT_EQ(x.Len(), 600);
  EXPECT_EQ(x.GET(0, 255).size(), 255u);
  // Positions 200 to 399 hold b and 400 to 599 hold c, so this pair straddles two inserted pieces.
  EXPECT_EQ(x.GET(399, 2), "bc");
  x.Insert(0, std::string(300, 'z'));  // full: nothing goes in
  EXPECT_EQ(x.GetChar(0), 'a');
  x.Release();
}

TEST(Xstring, ZeroCapacity) {
  XSTRING x;
  x.Init(0);
  // With no capacity there is no storage, and the calls below must cope with the null pointer.
  EXPECT_EQ(x.Ptr, nullptr);
  x.Insert(0, "q");
  x.Delete(0, 1);
  EXPECT_EQ(x.Len(), 0);
  EXPECT_EQ(x.GetChar(0), ' ');
  x.Release();
}

TEST(Xstring, ClearKeepsTheCapacity) {
  Buffer b(9, "hello");
  b.x.Clear();
  EXPECT_EQ(b.x.MaxLen(), 9);
  EXPECT_EQ(b.x.Len(), 0);
  b.x.Insert(0, "q");
  EXPECT_EQ(b.Text(), "q");
}

}  // namespace
