// SPDX-License-Identifier: MIT
// The locale the environment names and its character set: what the tools write outside
// the screen (--help, -I) is converted to it (UTF-8, Latin-1, or plain ASCII stand-ins),
// and the terminal and the mail editor's rows go by the same name.
#pragma once

#include <string>
#include <string_view>

namespace borvante {

// The first non-empty of LC_ALL, LC_CTYPE and LANG: the locale that LC_CTYPE takes.
std::string LocaleName();
// Its codeset as written after the dot, without a "@modifier"; empty when it names none.
std::string LocaleCodesetName();

// The locale's character set for what is written outside the screen.
enum class Codeset { kUtf8, kLatin1, kAscii };
// From the first non-empty of LC_ALL, LC_CTYPE and LANG: its ".codeset" (UTF-8,
// ISO-8859-1, -15 ...); a name without one is Latin-1, as the C library defines such
// locales; C, POSIX or nothing is ASCII.
Codeset MessageCodeset(std::string_view lcAll, std::string_view lcCtype, std::string_view lang);
Codeset MessageCodeset();
// A UTF-8 text in `codeset`: Latin-1 bytes where it has them, and plain stand-ins for
// the rest (█ as #, á as a in ASCII).
std::string InCodeset(std::string_view utf8, Codeset codeset);
// The same in the environment's codeset.
std::string InMessageCodeset(std::string_view utf8);

}  // namespace borvante
