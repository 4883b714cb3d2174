// SPDX-License-Identifier: MIT
// Why a file operation failed, in the language of the program's lines on standard
// error: Spanish in its own words, or English as the C library tells it.
//
// Errors in the lang room: none are raised. It words the errno values the other rooms
// give back. An environment that names no language or codeset gets the default one, and
// an errno without words of its own is named by its number.
#pragma once

#include <string>
#include <string_view>

namespace borvante {

// The reason for an errno value; the reasons users meet have their own words, any other
// is named by its number.
std::string SpanishReason(int err);
// The reason in Spanish or, for `spanish` false, in English.
std::string Reason(int err, bool spanish);

// One of a pair of texts, in the language of the lines on standard error
// (ProgramSpeaksSpanish: Spanish unless the environment names another language).
std::string Told(std::string_view english, std::string_view spanish);
// The reason in that language.
std::string ToldReason(int err);

}  // namespace borvante
