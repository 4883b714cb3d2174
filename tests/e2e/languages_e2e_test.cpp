// SPDX-License-Identifier: MIT
// One language rule for the three commands: LANGUAGE, then LC_ALL, LC_MESSAGES and LANG;
// --help in the locale's character set.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/borvante_support.h"
#include "tests/support/run_in.h"

namespace {

using namespace borvante_e2e;
namespace fs = std::filesystem;

// Runs the commands under different locale variables and checks the language and the character set
// of what they print. Bin finds each command beside the main program. Most tests run a command to
// its end in a scratch directory and compare the exit status and the start of its output. The test
// of borvante's notices needs a terminal instead: it sends standard error to a file, so that the
// messages can change language while the screen is compared between locales.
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
  // Each row sets one variable against another. In the last, LANGUAGE is a list tried in order:
  // there is no French, so "en" is taken before "es" is reached, and LC_ALL's Spanish does not
  // count.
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
  ScratchFiles dir;
  for (const Tool& t : tools) {
    for (const auto& l : locales) {
      std::string shown = t.name;
      for (const auto& [k, v] : l.env) shown += " " + k + "=" + v;
      SCOPED_TRACE(shown);
      const Ran help = RunIn(dir, {Bin(t.name), "--help"}, l.env);
      EXPECT_EQ(help.status, 0);
      // rfind with position 0 can match only at the start, so this is a test for a prefix.
      EXPECT_EQ(help.out.rfind(std::string(l.spanish ? "Uso: " : "Usage: ") + t.name + " ", 0), 0u) << help.out;
      const Ran bad = RunIn(dir, {Bin(t.name), t.bad}, l.env);
      // A wrong option ends with 2, unlike the failures on files and values further down, which
      // end with 1.
      EXPECT_EQ(bad.status, 2);
      EXPECT_EQ(bad.err.rfind(l.spanish ? t.spanish : t.english, 0), 0u) << bad.err;
    }
  }
}

TEST(Languages, BorvantesLinesOnStandardErrorFollowTheRuleItsScreenStaysSpanish) {
  struct Notice {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // GOLDED.MSG's contents; null for none
    bool passes;          // the run gets to the box
    std::string spanish, english;  // standard error
    bool waits = false;   // waits a moment for a writer of the message: two locales do
  };
  // The first argument is the option /f with the path joined to it, which is why the message names
  // "/no/such/dir/x.txt". The texts are whole, newline included, since they are compared with all
  // of standard error.
  const Notice notices[] = {
      {"an output file that cannot be created", {"/f/no/such/dir/x.txt"}, nullptr, true,
       "borvante: no se pudo abrir ni crear el fichero de salida «/no/such/dir/x.txt»: no existe el fichero o el "
       "directorio\n",
       "borvante: could not open or create the output file '/no/such/dir/x.txt': No such file or directory\n"},
      {"no GOLDED.MSG", {"/fgolded.msg"}, nullptr, true,
       "borvante: GOLDED.MSG no se encuentra; los banners siguen en TMP.TMP.\n",
       "borvante: GOLDED.MSG not found; the banners are still in TMP.TMP.\n"},
      {"a message without a closing line", {"/fgolded.msg"}, "Hola\n", true,
       "borvante: GOLDED.MSG no tiene ninguna línea de cierre («---», «...», «-+-» o « * »); queda como estaba; los "
       "banners siguen en TMP.TMP.\n",
       "borvante: GOLDED.MSG has no closing line ('---', '...', '-+-' or ' * '); it is left as it was; the banners "
       "are still in TMP.TMP.\n",
       true},
      {"a terminal that cannot show the screen", {}, nullptr, false,
       "borvante: el terminal «dumb» no puede mostrar la pantalla (su entrada de terminfo no tiene direccionamiento "
       "del cursor).\n",
       "borvante: the terminal 'dumb' cannot show the screen (its terminfo entry has no cursor addressing).\n"},
  };
  // With no language named these notices are in Spanish, whereas --help and the option errors of
  // the test above are in English under the same C.UTF-8.
  const struct {
    std::map<std::string, std::string> env;  // over LANG=C.UTF-8
    bool spanish;
  } locales[] = {
      {{}, true},  // no language named: the program's own
      {{{"LANG", "en_US.UTF-8"}}, false},
      {{{"LANG", "es_ES.UTF-8"}}, true},
      {{{"LC_MESSAGES", "en_GB.UTF-8"}}, false},
      {{{"LANG", "es_ES.UTF-8"}, {"LANGUAGE", "en"}}, false},
      {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "es_MX.UTF-8"}}, true},
  };
  for (const Notice& n : notices) {
    // Filled by the first locale and compared with by the later ones; it starts empty for each
    // notice, as each has a screen of its own.
    std::vector<std::string> firstScreen;
    // A notice that waits runs only the first two locales, which are enough for one run in Spanish
    // and one in English.
    for (size_t i = 0; i < std::size(locales) && (!n.waits || i < 2); ++i) {
      const auto& l = locales[i];
      std::string shown = n.name;
      for (const auto& [k, v] : l.env) shown += " " + k + "=" + v;
      SCOPED_TRACE(shown);
      // A fresh directory for each run, so no output, message or err.txt from the previous locale
      // can affect this one.
      BinaryFontDir dir;
      if (n.message) dir.Write("golded.msg", n.message);
      TermSession::Options o = ProgramIn(dir);
      o.program = "/bin/sh";
      // The program's path becomes $0 and its arguments $@, so none of them needs quoting. Only
      // standard error is redirected; the screen stays on the terminal. Because of exec, the exit
      // status is the program's own.
      o.args = {"-c", "exec \"$0\" \"$@\" 2> err.txt", BorvanteBin()};
      o.args.insert(o.args.end(), n.args.begin(), n.args.end());
      // The one notice that does not pass comes from a terminal without cursor addressing; the
      // program ends there, so no keys are sent.
      if (!n.passes) o.term = "dumb";
      for (const auto& [k, v] : l.env) o.env[k] = v;
      TermSession s(o);
      if (n.passes) {
        ASSERT_TRUE(EnterText(s, "A"));
        s.Send("x");
        ASSERT_TRUE(WaitForBox(s));
        s.Send(key::Enter);
      }
      // The status is 1 for every notice, even where the run got through to the box.
      ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(1)));
      EXPECT_EQ(dir.Read("err.txt"), l.spanish ? n.spanish : n.english);
      // What was drawn is the same in every language.
      if (firstScreen.empty()) {
        firstScreen = s.Lines();
      } else {
        EXPECT_EQ(s.Lines(), firstScreen);
      }
      if (n.message) {
        // In the case that has a message, it lacks a closing line, so the program must leave it
        // byte for byte as it was.
        EXPECT_EQ(dir.Read("golded.msg"), n.message);
      }
    }
  }
}

TEST(Languages, BorvanteFntsFailuresInSpanish) {
  ScratchFiles dir;
  dir.Write("t.psf", "x");
  // The four bytes that mark a PSF2 file, then too little for a header: 7 bytes in all. The
  // literal is split because "\x86cut" would take the c as another hexadecimal digit.
  dir.Write("cut.psf", std::string("\x72\xB5\x4A\x86", 4) + "cut");
  // Each err is the start of the expected line; the last one stops in the middle, before the list
  // of places searched. The ending follows the action: nothing "escrito" for a conversion, nothing
  // "instalado" for --install.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"t.psf"}, "borvante-fnt: t.psf: formato de font desconocido (no es PSF1, PSF2, BDF ni PCF); no se ha escrito nada\n"},
      {{"cut.psf"}, "borvante-fnt: cut.psf: cabecera PSF2 cortada; no se ha escrito nada\n"},
      {{"--install", "cut.psf"}, "borvante-fnt: cut.psf: cabecera PSF2 cortada; no se ha instalado nada\n"},
      {{"--cfg", "ab"}, "borvante-fnt: BORVANTE.CFG lleva tres caracteres (espacio, sombra, relleno), no 2; no se ha "
                        "escrito nada\n"},
      {{"--preview", "NADA"}, "borvante-fnt: no se encuentra el font NADA.FNT (buscado tal como se da"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {Bin("borvante-fnt")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Ran r = RunIn(dir, argv, {{"LANG", "es_ES.UTF-8"}});
    EXPECT_EQ(r.status, 1);
    // Cutting the output to the expected length compares the start only; a shorter output is
    // simply unequal.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
  }
}

TEST(Languages, HelpIsInTheLocalesCharacterSet) {
  // 0xD3 is Ó in ISO-8859-1 and ISO-8859-15. es_ES@euro names no character set, yet gets the same
  // single byte. Under LANG=C with LANGUAGE=es the text stays Spanish but loses its accents,
  // "OPCION", as plain ASCII has none.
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
  ScratchFiles dir;
  for (const auto& c : cases) {
    // The map is sorted by name, so its first entry is LANG or LC_ALL, the one that carries the
    // character set; LANGUAGE sorts after LANG.
    SCOPED_TRACE(std::string(c.tool) + " " + c.env.begin()->second);
    const Ran r = RunIn(dir, {Bin(c.tool), "--help"}, c.env);
    EXPECT_EQ(r.out.rfind(c.start, 0), 0u) << r.out.substr(0, 80);
    // Without the cast, a byte such as 0xD3 would be negative where char is signed and would pass
    // as ASCII.
    const bool ascii = std::all_of(r.out.begin(), r.out.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    if (c.ascii) {
      EXPECT_TRUE(ascii) << r.out;
    } else if (c.env.begin()->second.find("UTF-8") == std::string::npos) {
      // 0xE2 0x96 begins the UTF-8 form of U+2580 to U+25BF, where the block characters lie. The
      // locales that name UTF-8 skip this check, since there those bytes are legitimate.
      EXPECT_EQ(r.out.find("\xE2\x96"), std::string::npos) << r.out;  // no UTF-8 block characters in Latin-1
    }
  }
}

}  // namespace
