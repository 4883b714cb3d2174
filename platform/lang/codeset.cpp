// SPDX-License-Identifier: MIT
#include "platform/lang/codeset.h"

#include <cstdint>

#include "platform/process/runenv.h"
#include "platform/text/utf8.h"

namespace borvante {

namespace {

// Turns the locale variables into one of three character sets and rewrites UTF-8 text to fit it.
// The chosen locale name is parsed for its codeset, and the conversion then walks the text one
// code point at a time, taking substitutes from the two tables. Nothing is cached: the environment
// is read again on each call that needs it.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

struct StandIn {
  char32_t cp;
  const char* text;
};

// Characters outside Latin-1 that the tools' texts use.
constexpr StandIn kBeyondLatin1[] = {
    {U'█', "#"}, {U'▓', "#"}, {U'▒', "%"}, {U'░', ":"}, {U'▀', "\""}, {U'▄', "_"},
    {U'…', "..."}, {U'–', "-"}, {U'—', "--"}, {U'‘', "'"}, {U'’', "'"}, {U'“', "\""}, {U'”', "\""},
};

// Latin-1's letters and signs in ASCII, from U+00A0 on ("" for the ones left out).
constexpr const char* kLatin1InAscii[96] = {
    " ", "!", "c", "L", "", "Y", "|", "S", "\"", "(c)", "a", "\"", "", "-", "(R)", "-",
    "o", "+-", "2", "3", "'", "u", "P", ".", ",", "1", "o", "\"", "1/4", "1/2", "3/4", "?",
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    "D", "N", "O", "O", "O", "O", "O", "x", "O", "U", "U", "U", "U", "Y", "Th", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "/", "o", "u", "u", "u", "u", "y", "th", "y",
};

}  // namespace

Codeset MessageCodeset(std::string_view lcAll, std::string_view lcCtype, std::string_view lang) {
  std::string_view name;
  for (std::string_view v : {lcAll, lcCtype, lang})
    if (!v.empty()) {
      name = v;
      break;
    }
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    // Without an "@" the find gives npos and substr keeps the whole name; "es_ES@euro" is cut to
    // "es_ES" and counts as Latin-1.
    const std::string_view base = name.substr(0, name.find('@'));
    return base.empty() || base == "C" || base == "POSIX" ? Codeset::kAscii : Codeset::kLatin1;
  }
  std::string set;  // small letters, without - and _
  // "es_ES.ISO-8859-15@euro" leaves "iso885915" here. With no "@" the length wraps to a huge
  // count, which substr cuts at the end of the name.
  for (char c : name.substr(dot + 1, name.find('@', dot) - dot - 1))
    if (c != '-' && c != '_') set += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (set == "utf8") return Codeset::kUtf8;
  if (StartsWith(set, "iso8859") || StartsWith(set, "latin") || set == "cp1252") return Codeset::kLatin1;
  return Codeset::kAscii;
}

std::string LocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (std::string v = platform::EnvValue(name); !v.empty()) return v;
  return {};
}

std::string LocaleCodesetName() {
  const std::string locale = LocaleName();
  const size_t dot = locale.find('.');
  if (dot == std::string::npos) return {};
  const std::string codeset = locale.substr(dot + 1);
  // Case and hyphens stay as they are, so "es_ES.UTF-8@euro" gives "UTF-8".
  return codeset.substr(0, codeset.find('@'));
}

Codeset MessageCodeset() {
  // The strings EnvValue returns live until the full expression ends, so the views stay valid
  // throughout the call.
  return MessageCodeset(platform::EnvValue("LC_ALL"), platform::EnvValue("LC_CTYPE"), platform::EnvValue("LANG"));
}

std::string InCodeset(std::string_view utf8, Codeset codeset) {
  if (codeset == Codeset::kUtf8) return std::string(utf8);
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const platform::Utf8 c = platform::DecodeUtf8(utf8.substr(i), true);
    // Advancing by at least one byte keeps the loop from standing still when the decoder reports
    // none used.
    i += c.used > 0 ? c.used : 1;
    if (!c.ok) {
      out += '?';
    } else if (c.cp < 0x80) {
      out += static_cast<char>(c.cp);
    } else if (c.cp >= 0xA0 && c.cp <= 0xFF) {
      // Latin-1 bytes equal their code points here: é (U+00E9) is written as byte 0xE9, or in
      // ASCII as entry 0x49 of the table, "e".
      if (codeset == Codeset::kLatin1)
        out += static_cast<char>(static_cast<uint8_t>(c.cp));
      else
        out += kLatin1InAscii[c.cp - 0xA0];
    } else {
      // Reached for Latin-1 as well as ASCII, so "…" becomes three dots in both; a code point not
      // in the table stays "?".
      const char* standIn = "?";
      for (const StandIn& s : kBeyondLatin1)
        if (s.cp == c.cp) standIn = s.text;
      out += standIn;
    }
  }
  return out;
}

std::string InMessageCodeset(std::string_view utf8) { return InCodeset(utf8, MessageCodeset()); }

}  // namespace borvante
