// SPDX-License-Identifier: MIT
// The charset of the mail editor's message, and the inserted rows turned into it. The
// editor reads and writes the file in its local charset: the codeset the locale names,
// CP437 where it names none. The run draws its rows in CP437.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace borvante {

// The variable that forces the rows' charset (a codeset name, as after the dot of a locale).
inline constexpr const char* kCharsetVariable = "BORVANTE_CHARSET";


class RowCharset {
 public:
  enum class Kind {
    kCp437,  // the bytes as drawn
    kUtf8,   // the glyphs the screen shows
    kOther,  // each glyph through iconv, an ASCII stand-in where the charset lacks it
  };

  // The charset `codeset` names; none, CP437 or IBM437 is CP437.
  explicit RowCharset(std::string_view codeset);
  // The editor's charset for this run: UTF-8 with /u (`utf8`), else the variable's when it
  // is set and not empty, else the locale's.
  static RowCharset ForEditor(bool utf8);

  Kind kind() const { return kind_; }
  // A row of CP437 bytes in this charset.
  std::string Convert(std::string_view cp437) const;

 private:
  Kind kind_ = Kind::kCp437;
  std::array<std::string, 256> bytes_;  // kOther: what each CP437 code becomes
};

}  // namespace borvante
