// SPDX-License-Identifier: MIT
// The unit tests run with no language named, whatever the developer's own locale is: the
// program's lines on standard error follow the language the environment names, and the
// tests that expect them in Spanish, its own language, would fail under an English one.
#include <cstdlib>
#include <initializer_list>

namespace {

struct NoLanguageNamed {
  NoLanguageNamed() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) ::unsetenv(name);
    ::setenv("LANG", "C.UTF-8", 1);
  }
} g_noLanguageNamed;

}  // namespace
