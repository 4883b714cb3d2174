// SPDX-License-Identifier: MIT
// Why a file operation failed, told in Spanish: the program's messages are Spanish
// whatever the locale, and the C library's texts are not.
#pragma once

#include <string>

namespace borvante {

// The reason for an errno value; the reasons users meet have their own words, any other
// is named by its number.
std::string SpanishReason(int err);

}  // namespace borvante
