// SPDX-License-Identifier: MIT
// What borvante-banner tells the user, in English, or in Spanish where the locale says so.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace bannertool {

enum class Lang { kEnglish, kSpanish };

// Spanish when the messages' language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as gettext
// reads them) is Spanish; English otherwise.
Lang LangFromEnv();

enum class Msg {
  kUsage,           // the --help text
  kUnknownOption,   // %s: the option
  kNeedsValue,      // %s: the option
  kTakesNoValue,    // %s: the option
  kBadWidth,        // %s: the value
  kBadChars,        // %s: the value
  kBadInfo,         // %s: the value
  kHalfWithShadow,
  kHalfWithChars,
  kFontNotFound,    // %s: the name, %s: the directories searched
  kFontUnreadable,  // %s: the file
  kFontTooShort,    // %s: the file, %s: its size
  kNotAFont,        // %s: the file, %s: what it is and how to convert it
  kInfoAbout,       // -I 0's line under the version
  kNoFonts,         // %s: the directories searched
  kReadFailed,      // %s: why
  kWriteFailed,     // %s: why
  kOutOfMemory,
  kFailed,          // any other failure; what it was may follow
};

// The message in `lang`, each %s replaced by the next of `args`. No program name and no
// line end: ErrLine adds them.
std::string Say(Lang lang, Msg msg, std::initializer_list<std::string_view> args = {});

// "borvante-banner: " and the line.
std::string ErrLine(std::string_view line);

}  // namespace bannertool
