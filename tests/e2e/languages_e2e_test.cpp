// SPDX-License-Identifier: MIT
// One language rule for the three commands: LANGUAGE, then LC_ALL, LC_MESSAGES and LANG;
// --help in the locale's character set.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/borvante_support.h"
#include "tests/e2e/run_in.h"

namespace {

using namespace borvante_e2e;
namespace fs = std::filesystem;

std::string Bin(const char* tool) { return (fs::path(BorvanteBin()).parent_path() / tool).string(); }

TEST(Languages, EachCommandFollowsLanguageThenTheLocale) {
  struct Tool {
    const char* name;
    const char* bad;  // an option it does not know
    std::string english, spanish;  // the start of its line about it
  };
  const Tool tools[] = {
      {"borvante", "--bogus", "borvante: unknown option '--bogus'", "borvante: opción desconocida «--bogus»"},
      {"borvante-banner", "-q", "borvante-banner: unknown option -q", "borvante-banner: opción desconocida -q"},
      {"borvante-fnt", "--bogus", "borvante-fnt: unknown option --bogus (see", "borvante-fnt: opción desconocida --bogus (véase"},
  };
  const struct {
    std::map<std::string, std::string> env;
    bool spanish;
  } locales[] = {
      {{{"LANG", "C.UTF-8"}}, false},
      {{{"LANG", "es_ES.UTF-8"}}, true},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "es_MX.UTF-8"}}, true},
      {{{"LANG", "es_ES.UTF-8"}, {"LC_ALL", "en_GB.UTF-8"}}, false},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "es"}}, true},
      {{{"LC_ALL", "es_ES.UTF-8"}, {"LANGUAGE", "fr:en:es"}}, false},
  };
  ScratchDir dir;
  for (const Tool& t : tools) {
    for (const auto& l : locales) {
      std::string shown = t.name;
      for (const auto& [k, v] : l.env) shown += " " + k + "=" + v;
      SCOPED_TRACE(shown);
      const Ran help = RunIn(dir, {Bin(t.name), "--help"}, l.env);
      EXPECT_EQ(help.status, 0);
      EXPECT_EQ(help.out.rfind(std::string(l.spanish ? "Uso: " : "Usage: ") + t.name + " ", 0), 0u) << help.out;
      const Ran bad = RunIn(dir, {Bin(t.name), t.bad}, l.env);
      EXPECT_EQ(bad.status, 2);
      EXPECT_EQ(bad.err.rfind(l.spanish ? t.spanish : t.english, 0), 0u) << bad.err;
    }
  }
}

TEST(Languages, BorvanteFntsFailuresInSpanish) {
  ScratchDir dir;
  dir.Write("t.psf", "x");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"t.psf"}, "borvante-fnt: t.psf: formato de font desconocido (no es PSF1, PSF2, BDF ni PCF); no se ha escrito nada\n"},
      {{"--cfg", "ab"}, "borvante-fnt: BORVANTE.CFG lleva tres caracteres (espacio, sombra, relleno), no 2; no se ha "
                        "escrito nada\n"},
      {{"--preview", "NADA"}, "borvante-fnt: no se encuentra el font NADA.FNT (buscado tal como se da"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {Bin("borvante-fnt")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Ran r = RunIn(dir, argv, {{"LANG", "es_ES.UTF-8"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
  }
}

TEST(Languages, HelpIsInTheLocalesCharacterSet) {
  const struct {
    const char* tool;
    std::map<std::string, std::string> env;
    std::string start;  // the first bytes of --help
    bool ascii;         // no byte past 0x7F in the whole text
  } cases[] = {
      {"borvante-banner", {{"LANG", "es_ES.UTF-8"}}, "Uso: borvante-banner [OPCIÓN]", false},
      {"borvante-banner", {{"LANG", "es_ES.ISO-8859-1"}}, "Uso: borvante-banner [OPCI\xD3N]", false},
      {"borvante-banner", {{"LANG", "es_ES@euro"}}, "Uso: borvante-banner [OPCI\xD3N]", false},
      {"borvante-banner", {{"LANG", "C"}, {"LANGUAGE", "es"}}, "Uso: borvante-banner [OPCION]", true},
      {"borvante-banner", {{"LANG", "C"}}, "Usage: borvante-banner", true},
      {"borvante", {{"LC_ALL", "es_ES.iso88591"}}, "Uso: borvante [/s]", false},
      {"borvante-fnt", {{"LC_ALL", "es_ES.ISO-8859-15"}}, "Uso: borvante-fnt [-o SALIDA.FNT]", false},
      {"borvante-fnt", {{"LC_ALL", "POSIX"}}, "Usage: borvante-fnt", true},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.env.begin()->second);
    const Ran r = RunIn(dir, {Bin(c.tool), "--help"}, c.env);
    EXPECT_EQ(r.out.rfind(c.start, 0), 0u) << r.out.substr(0, 80);
    const bool ascii = std::all_of(r.out.begin(), r.out.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    if (c.ascii) {
      EXPECT_TRUE(ascii) << r.out;
    } else if (c.env.begin()->second.find("UTF-8") == std::string::npos) {
      EXPECT_EQ(r.out.find("\xE2\x96"), std::string::npos) << r.out;  // no UTF-8 block characters in Latin-1
    }
  }
}

}  // namespace
