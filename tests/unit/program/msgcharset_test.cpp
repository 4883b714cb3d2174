// SPDX-License-Identifier: MIT
#include "platform/lang/codeset.h"
#include "program/msgcharset.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/scoped_env.h"

using borvante::LocaleCodesetName;
using borvante::RowCharset;
using testing_support::ScopedEnv;

namespace {

// The codeset comes from the first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
TEST(RowCharset, LocaleCodesetIsTheFirstSetVariablesPartAfterTheDot) {
  struct Case {
    std::optional<std::string> all, ctype, lang;
    std::string codeset;
  };
  const Case cases[] = {
      {{}, {}, "es_ES.UTF-8", "UTF-8"},
      {{}, {}, "C.utf8", "utf8"},
      {{}, {}, "C", ""},
      {{}, {}, {}, ""},
      {{}, {}, "de_DE.ISO-8859-15@euro", "ISO-8859-15"},
      {"es_ES.ISO-8859-1", "C.UTF-8", "C.UTF-8", "ISO-8859-1"},
      {"", "C.UTF-8", "C", "UTF-8"},  // set but empty counts as unset
      {{}, "POSIX", "C.UTF-8", ""},   // the first set one names none
  };
  for (const Case& c : cases) {
    ScopedEnv env;
    const std::pair<const char*, const std::optional<std::string>*> vars[] = {
        {"LC_ALL", &c.all}, {"LC_CTYPE", &c.ctype}, {"LANG", &c.lang}};
    for (const auto& [name, value] : vars) {
      if (*value)
        env.Set(name, **value);
      else
        env.Unset(name);
    }
    EXPECT_EQ(LocaleCodesetName(), c.codeset) << c.all.value_or("-") << " " << c.ctype.value_or("-") << " "
                                          << c.lang.value_or("-");
  }
}

// █ é, ß and ☺ in each kind of charset: kept, as glyphs, converted, or an ASCII stand-in
// where the charset lacks the character.
TEST(RowCharset, RowsAreConvertedFromCp437) {
  const std::string row = "\xDB\x82 \xE1\x01";
  struct Case {
    const char* codeset;
    RowCharset::Kind kind;
    std::string result;
  };
  const Case cases[] = {
      {"", RowCharset::Kind::kCp437, row},
      {"CP437", RowCharset::Kind::kCp437, row},
      {"ibm-437", RowCharset::Kind::kCp437, row},
      {"UTF-8", RowCharset::Kind::kUtf8, "█é ß☺"},
      {"utf8", RowCharset::Kind::kUtf8, "█é ß☺"},
      {"ISO-8859-1", RowCharset::Kind::kOther, "#\xE9 \xDFo"},
      {"NO-SUCH-CHARSET", RowCharset::Kind::kOther, "#e Bo"},
  };
  for (const Case& c : cases) {
    const RowCharset charset(c.codeset);
    EXPECT_EQ(charset.kind(), c.kind) << c.codeset;
    EXPECT_EQ(charset.Convert(row), c.result) << c.codeset;
  }
}

// /u beats the setting, the setting beats the locale; an empty setting is none.
TEST(RowCharset, TheEditorsCharsetForTheRun) {
  struct Case {
    bool utf8;
    std::optional<std::string> setting;
    std::string lang;
    RowCharset::Kind kind;
  };
  const Case cases[] = {
      {false, {}, "C.UTF-8", RowCharset::Kind::kUtf8},
      {false, {}, "C", RowCharset::Kind::kCp437},
      {true, {}, "C", RowCharset::Kind::kUtf8},
      {true, "CP437", "C", RowCharset::Kind::kUtf8},
      {false, "CP437", "C.UTF-8", RowCharset::Kind::kCp437},
      {false, "ISO-8859-1", "C", RowCharset::Kind::kOther},
      {false, "", "C.UTF-8", RowCharset::Kind::kUtf8},
  };
  for (const Case& c : cases) {
    ScopedEnv env;
    env.Locale(c.lang);
    if (c.setting)
      env.Set(borvante::kCharsetVariable, *c.setting);
    else
      env.Unset(borvante::kCharsetVariable);
    EXPECT_EQ(RowCharset::ForEditor(c.utf8).kind(), c.kind)
        << c.utf8 << " " << c.setting.value_or("-") << " " << c.lang;
  }
}

}  // namespace
