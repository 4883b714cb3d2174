// SPDX-License-Identifier: MIT
// The language of every message the three commands write outside the screen.
#pragma once

#include <string_view>

namespace borvante {

// The messages' language as gettext picks it: LANGUAGE (a list such as "fr:es:en", its
// first Spanish or English entry), else the first non-empty of LC_ALL, LC_MESSAGES and
// LANG. Spanish when that starts with "es".
bool SpanishMessages(std::string_view language, std::string_view lcAll, std::string_view lcMessages,
                     std::string_view lang);
// The same from the environment.
bool SpanishMessages();
// The program's own failure lines: Spanish, its language, unless the same variables
// name another language (C and POSIX name none).
bool ProgramSpeaksSpanish(std::string_view language, std::string_view lcAll, std::string_view lcMessages,
                          std::string_view lang);
bool ProgramSpeaksSpanish();

}  // namespace borvante
