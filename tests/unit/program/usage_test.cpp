// SPDX-License-Identifier: MIT
// What the command line answers alone: which request, which language, the texts, and
// what happens when they cannot be written.
#include "program/usage.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "borvante_version.h"
#include "platform/text/utf8.h"
#include "platform/lang/reasons.h"

namespace {

using borvante::Request;

// Arguments are read from left to right until one is "-h", "-V" or starts with "--"; that one
// settles the request and the rest are not looked at. So "--version" before "--help" gives the
// version, and "--bogus" before "--help" is an error. A bare "--" is also an unknown option here,
// not an end of options.
TEST(Usage, TheFirstLinuxStyleArgumentDecides) {
  struct Case {
    std::vector<std::string> args;
    Request request;
    // Stays empty for the rows that expect no bad option, so the check also proves that
    // ReadRequest names none.
    std::string option = {};
  };
  const Case cases[] = {
      {{}, Request::kRun},
      {{"/s", "/cbig", "/f"}, Request::kRun},
      {{"/h"}, Request::kRun},  // the program's own help screen
      {{"-H", "-v", "-x", "-help"}, Request::kRun},  // single-dash others stay ignored
      {{"--help"}, Request::kHelp},
      {{"/s", "-h"}, Request::kHelp},
      {{"--version"}, Request::kVersion},
      {{"/fsalida.txt", "-V"}, Request::kVersion},
      {{"--version", "--help"}, Request::kVersion},
      {{"--bogus", "--help"}, Request::kBadOption, "--bogus"},
      {{"--help=all"}, Request::kBadOption, "--help=all"},
      {{"/s", "--"}, Request::kBadOption, "--"},
  };
  for (const Case& c : cases) {
    const borvante::CommandLineRequest r = borvante::ReadRequest(c.args);
    EXPECT_EQ(r.request, c.request) << testing::PrintToString(c.args);
    EXPECT_EQ(r.option, c.option) << testing::PrintToString(c.args);
  }
}

TEST(Usage, LanguageThenTheFirstLocaleVariableSetChoosesTheLanguage) {
  struct Case {
    const char *language, *all, *messages, *lang;
    bool spanish;
  };
  // The columns are LANGUAGE, LC_ALL, LC_MESSAGES and LANG, and an empty string counts as not set.
  // In "fr:es_MX:en" the entry "fr" is passed over and "es_MX" decides for Spanish before "en" is
  // reached.
  const Case cases[] = {
      {"", "", "", "", false},
      {"", "", "", "es_ES.UTF-8", true},
      {"", "", "", "es", true},
      {"", "", "", "en_US.UTF-8", false},
      {"", "C", "", "es_ES.UTF-8", false},  // LC_ALL wins
      {"", "", "es_MX.UTF-8", "C.UTF-8", true},
      {"", "en_GB.UTF-8", "es_ES.UTF-8", "es_ES.UTF-8", false},
      {"", "", "", "fr_ES.UTF-8", false},  // the language, not the country
      // LANGUAGE comes first, its first Spanish or English entry deciding.
      {"es", "C", "", "en_US.UTF-8", true},
      {"en:es", "es_ES.UTF-8", "", "", false},
      {"fr:es_MX:en", "", "", "", true},
      {"fr", "es_ES.UTF-8", "", "", true},  // no entry of ours: the locale decides
  };
  for (const Case& c : cases)
    EXPECT_EQ(borvante::SpanishMessages(c.language, c.all, c.messages, c.lang), c.spanish)
        << c.language << "|" << c.all << "|" << c.messages << "|" << c.lang;
}

TEST(Usage, TextsFitAnEightyColumnTerminalAndNameTheDataDirectory) {
  for (bool spanish : {false, true}) {
    SCOPED_TRACE(spanish ? "Spanish" : "English");
    const std::string text = borvante::UsageText(spanish, "/opt/b/share/borvante");
    // With 0 as its last argument rfind can match only at the very start, so this checks a prefix.
    EXPECT_EQ(text.rfind(spanish ? "Uso: borvante" : "Usage: borvante", 0), 0u);
    EXPECT_NE(text.find("  /opt/b/share/borvante\n"), std::string::npos);
    for (const char* option : {"/u", "/s", "/c", "/f", "--help", "--version", "BORVANTE.CFG", "PATH",
                               "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "255"})
      EXPECT_NE(text.find(option), std::string::npos) << option;
    size_t start = 0;
    // On leaving the loop, start is one past the last line end. That equals text.size() only when
    // nothing follows that line end, which is what the check after the loop relies on.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = text.substr(start, end - start);
      size_t columns = 0;
      // Counts decoded characters, not bytes: "ó" takes two bytes but one column, so counting
      // bytes would reject Spanish lines that fit. The step is the number of bytes the decoder
      // used.
      for (size_t i = 0; i < line.size(); i += platform::DecodeUtf8(std::string_view(line).substr(i), true).used)
        ++columns;
      EXPECT_LE(columns, 80u) << line;
    }
    EXPECT_EQ(start, text.size()) << "the text ends with a line end";
  }
  EXPECT_EQ(borvante::VersionText(), std::string("borvante ") + BORVANTE_PORT_VERSION + "\n");
}

// Answer with `out` given and standard error on a file of the test's own.
struct Answered {
  int status;
  std::string err;
};
// Reads the stream from its start and closes it, so the caller must neither use nor close it
// afterwards.
std::string Contents(std::FILE* f) {
  std::string s;
  std::rewind(f);
  // c is an int so that a 0xFF byte in the text is not mistaken for EOF.
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  std::fclose(f);
  return s;
}
// The error stream is opened here and closed by Contents; out stays the caller's to read and
// close.
Answered AnswerTo(const std::vector<std::string>& args, bool spanish, std::FILE* out) {
  std::FILE* err = std::tmpfile();
  const int status = borvante::Answer(borvante::ReadRequest(args), spanish, "/d", out, err);
  return {status, Contents(err)};
}

TEST(Usage, AnswersOnTheirStreamsWithTheirStatus) {
  std::FILE* out = std::tmpfile();
  Answered a = AnswerTo({"--version"}, false, out);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(Contents(out), borvante::VersionText());
  EXPECT_EQ(a.err, "");

  // Contents closed the first file, so the second answer needs a new one.
  out = std::tmpfile();
  a = AnswerTo({"--nope"}, true, out);
  // A bad option ends with 2, apart from the 1 of a failed write, and leaves standard output
  // empty.
  EXPECT_EQ(a.status, 2);
  EXPECT_EQ(Contents(out), "");
  EXPECT_EQ(a.err, "borvante: opción desconocida «--nope» (borvante --help muestra las opciones)\n");
}

TEST(Usage, AnOutputThatCannotBeWrittenEndsWithOne) {
  // A full disk is told; a reader that went away (| head) is not.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // Writes to /dev/full fail with ENOSPC. Stdio may hold text back in its buffer, so the failure
  // can surface as late as the flush.
  Answered a = AnswerTo({"--help"}, false, full);
  std::fclose(full);
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(a.err, "borvante: no se pudo escribir en la salida estándar: " + borvante::SpanishReason(ENOSPC) + "\n");

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  // With the reading end closed, a write raises SIGPIPE, whose default action would kill the test
  // process. Ignoring it turns the write into an EPIPE error that Answer can report by its status.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  std::FILE* pipe = ::fdopen(fds[1], "w");
  // The version text is short enough to sit in the stream's buffer, so a status of 1 shows that
  // Answer flushes before it judges the outcome.
  a = AnswerTo({"--version"}, false, pipe);
  // Closed while SIGPIPE is still ignored, since fclose may try to write what is left in the
  // buffer.
  std::fclose(pipe);
  ::sigaction(SIGPIPE, &old, nullptr);
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(a.err, "");
}

TEST(Reasons, TheFailuresUsersMeetHaveTheirOwnWords) {
  std::vector<std::string> seen;
  for (int err : {ENOENT, EACCES, EPERM, ENOSPC, EDQUOT, EROFS, EISDIR, ENOTDIR, ELOOP, EFBIG, EPIPE, EIO,
                  ENXIO, ENAMETOOLONG, EBADF}) {
    const std::string reason = borvante::SpanishReason(err);
    // "número" marks the general wording that quotes the error number, as the last check shows
    // with EHOSTDOWN; a listed error must not fall back to it.
    EXPECT_EQ(reason.find("número"), std::string::npos) << err << ": " << reason;
    // Each reason is compared with those before it, which covers all pairs, so no two of these
    // errors share a text.
    for (const std::string& other : seen) EXPECT_NE(reason, other) << err;
    seen.push_back(reason);
  }
  EXPECT_EQ(borvante::SpanishReason(EHOSTDOWN), "error del sistema número " + std::to_string(EHOSTDOWN));
}

}  // namespace

TEST(Codeset, TheLocalesCharacterSetAndTextsInIt) {
  using borvante::Codeset;
  // LC_ALL goes before LC_CTYPE, and that before LANG. A locale without a character set, like
  // "es_ES", gives Latin-1, while "C", "POSIX", nothing at all or a set not handled here, like
  // eucJP, gives ASCII.
  const struct {
    const char *all, *ctype, *lang;
    Codeset expected;
  } cases[] = {
      {"", "", "es_ES.UTF-8", Codeset::kUtf8},       {"", "", "C.utf8", Codeset::kUtf8},
      {"", "", "es_ES.ISO-8859-1", Codeset::kLatin1}, {"", "de_DE.iso885915@euro", "C.UTF-8", Codeset::kLatin1},
      {"", "", "es_ES@euro", Codeset::kLatin1},       {"", "", "es_ES", Codeset::kLatin1},  // the C library's default
      {"C", "", "es_ES.UTF-8", Codeset::kAscii},      {"", "", "", Codeset::kAscii},
      {"", "", "POSIX", Codeset::kAscii},             {"", "", "ja_JP.eucJP", Codeset::kAscii},
  };
  for (const auto& c : cases)
    EXPECT_EQ(borvante::MessageCodeset(c.all, c.ctype, c.lang), c.expected) << c.all << "|" << c.ctype << "|" << c.lang;

  // Mixes characters that Latin-1 has (ó « » ×) with blocks it lacks. Each block becomes "#" in
  // both smaller sets; ASCII also turns ó into o, the guillemets into straight quotes and × into
  // x.
  const std::string text = "Opción «▓█» ×";
  EXPECT_EQ(borvante::InCodeset(text, Codeset::kUtf8), text);
  EXPECT_EQ(borvante::InCodeset(text, Codeset::kLatin1), "Opci\xF3n \xAB##\xBB \xD7");
  EXPECT_EQ(borvante::InCodeset(text, Codeset::kAscii), "Opcion \"##\" x");
  // The literal is split because "b" is a hexadecimal digit and would otherwise be read as part of
  // the \xFF escape.
  EXPECT_EQ(borvante::InCodeset("a\xFF" "b", Codeset::kAscii), "a?b");  // an invalid byte
}
