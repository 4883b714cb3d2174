// SPDX-License-Identifier: MIT
#include "platform/lang/language.h"

#include "platform/process/runenv.h"

namespace borvante {

namespace {

// Decides from the locale variables whether messages are written in Spanish. Both questions go
// through ChosenLanguage and differ only when it names no language: SpanishMessages then answers
// no, ProgramSpeaksSpanish yes. The overloads without arguments pass in the environment's values.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The language the variables name, gettext's way: LANGUAGE's first Spanish or English
// entry, else the first non-empty of the locale's. Empty for none (C, POSIX).
std::string_view ChosenLanguage(std::string_view language, std::string_view lcAll, std::string_view lcMessages,
                                std::string_view lang) {
  while (!language.empty()) {
    const size_t colon = language.find(':');
    const std::string_view entry = language.substr(0, colon);
    if (StartsWith(entry, "es") || StartsWith(entry, "en")) return entry;
    // "fr:es:en" loses "fr:" and the next turn returns "es". The last entry has no colon, and npos
    // + 1 would wrap to 0 and loop forever, so the whole rest is removed instead.
    language.remove_prefix(colon == std::string_view::npos ? language.size() : colon + 1);
  }
  for (std::string_view v : {lcAll, lcMessages, lang}) {
    if (v.empty()) continue;
    // This ends the search: LC_ALL=C gives no language even when LANG is "es_ES".
    if (v == "C" || v == "POSIX" || StartsWith(v, "C.") || StartsWith(v, "POSIX.")) return {};
    return v;
  }
  return {};
}

}  // namespace

bool SpanishMessages(std::string_view language, std::string_view lcAll, std::string_view lcMessages,
                     std::string_view lang) {
  return StartsWith(ChosenLanguage(language, lcAll, lcMessages, lang), "es");
}

bool ProgramSpeaksSpanish(std::string_view language, std::string_view lcAll, std::string_view lcMessages,
                          std::string_view lang) {
  const std::string_view chosen = ChosenLanguage(language, lcAll, lcMessages, lang);
  // A chosen "fr_FR" is neither empty nor Spanish, so it gives false.
  return chosen.empty() || StartsWith(chosen, "es");
}

bool SpanishMessages() {
  // The temporary strings outlive the call, and only a bool leaves it.
  return SpanishMessages(platform::EnvValue("LANGUAGE"), platform::EnvValue("LC_ALL"), platform::EnvValue("LC_MESSAGES"),
                         platform::EnvValue("LANG"));
}

bool ProgramSpeaksSpanish() {
  return ProgramSpeaksSpanish(platform::EnvValue("LANGUAGE"), platform::EnvValue("LC_ALL"),
                              platform::EnvValue("LC_MESSAGES"), platform::EnvValue("LANG"));
}

}  // namespace borvante
