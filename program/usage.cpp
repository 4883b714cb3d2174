// SPDX-License-Identifier: MIT
#include "program/usage.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "borvante_version.h"
#include "platform/lang/reasons.h"
#include "platform/text/ascii.h"
#include "platform/process/runenv.h"

namespace borvante {

namespace {

// UsageText replaces only the first @DATADIR@, so the mark must stand exactly once here and in the
// Spanish text. The exit statuses 0, 1 and 2 told at the end match what Answer returns.
constexpr std::string_view kUsageEnglish =
    "Usage: borvante [/s] [/u] [/c<font>[.FNT]] [/f[<file>]]\n"
    "       borvante --help | --version\n"
    "\n"
    "Draws each text typed into its box as big lettering of block characters, shows\n"
    "it and appends it to a text file. An empty text ends the run.\n"
    "\n"
    "Options, in either letter case and any order; a value follows its letter:\n"
    "  /s             a shadow to the right of each pixel\n"
    "  /u             the output file in UTF-8 with LF line ends (else CP437, CR LF)\n"
    "  /c<font>       the font (NORMAL.FNT; a name without a dot gets .FNT)\n"
    "  /f<file>       the output file (BORVANTE.TXT); a bare /f is standard output;\n"
    "                 /fgolded.msg puts the banners into GoldED's message GOLDED.MSG\n"
    "  /h             (first argument, small h) the program's own help screen\n"
    "  -h, --help     this help\n"
    "  -V, --version  the version\n"
    "\n"
    "Files:\n"
    "  BORVANTE.CFG   three bytes: the space, shadow and fill characters\n"
    "  NAME.FNT       a font: a 16-byte header, then 256 glyphs of a byte per row\n"
    "  BORVANTE.TXT   the banners, appended run after run\n"
    "  GOLDED.MSG     in the current directory: the banners go before its first\n"
    "                 closing line (tear line, tagline or origin)\n"
    "  TMP.TMP        the run's banners in insertion mode until they are inserted\n"
    "\n"
    "A font is looked for under the name given, in the current directory, along PATH,\n"
    "in $XDG_DATA_HOME/borvante (~/.local/share/borvante), in each of\n"
    "$XDG_DATA_DIRS/borvante, then in the program's data directory:\n"
    "  @DATADIR@\n"
    "BORVANTE.CFG in the current directory, along PATH, in $XDG_CONFIG_HOME/borvante\n"
    "(~/.config/borvante), then in the data directory.\n"
    "\n"
    "In insertion mode BORVANTE_HARDLINE is the mail editor's hard line marker (<<\n"
    "when unset; set empty for none) and BORVANTE_CHARSET its character set when it\n"
    "is not the locale's (CP437, UTF-8, ISO-8859-1 ...; /u beats it).\n"
    "\n"
    "Exit status: 0 done; 1 a failure told on standard error (no terminal that can\n"
    "show the screen, a font not found, banners that could not be stored); 2 an\n"
    "option not known; 255 Ctrl-C, SIGTERM or SIGHUP; any other value is the number\n"
    "of a run-time error.\n";

// Says the same as the English text with its own line breaks; a change to an option, a search
// directory or an exit status has to be made in both.
constexpr std::string_view kUsageSpanish =
    "Uso: borvante [/s] [/u] [/c<font>[.FNT]] [/f[<fichero>]]\n"
    "     borvante --help | --version\n"
    "\n"
    "Dibuja cada texto que se escribe en su recuadro en letras grandes hechas de\n"
    "caracteres de bloque, lo muestra y lo añade a un fichero de texto. Un texto\n"
    "vacío termina.\n"
    "\n"
    "Opciones, en mayúsculas o minúsculas y en cualquier orden; el valor va pegado:\n"
    "  /s             sombra a la derecha de cada píxel\n"
    "  /u             el fichero de salida en UTF-8 con fin de línea LF (si no,\n"
    "                 CP437 y CR LF)\n"
    "  /c<font>       el font (NORMAL.FNT; a un nombre sin punto se le añade .FNT)\n"
    "  /f<fichero>    el fichero de salida (BORVANTE.TXT); /f solo es la salida\n"
    "                 estándar; /fgolded.msg inserta los rótulos en el mensaje\n"
    "                 GOLDED.MSG de GoldED\n"
    "  /h             (primer argumento, h minúscula) la ayuda del propio programa\n"
    "  -h, --help     esta ayuda\n"
    "  -V, --version  la versión\n"
    "\n"
    "Ficheros:\n"
    "  BORVANTE.CFG   tres bytes: los caracteres de fondo, de sombra y de relleno\n"
    "  NOMBRE.FNT     un font: 16 bytes de cabecera y 256 caracteres de un byte por\n"
    "                 fila\n"
    "  BORVANTE.TXT   los rótulos, añadidos ejecución tras ejecución\n"
    "  GOLDED.MSG     en el directorio actual: los rótulos van antes de su primera\n"
    "                 línea de cierre (línea de corte, tagline u origen)\n"
    "  TMP.TMP        los rótulos del modo de inserción hasta que se insertan\n"
    "\n"
    "El font se busca con el nombre dado, en el directorio actual, en PATH, en\n"
    "$XDG_DATA_HOME/borvante (~/.local/share/borvante), en cada\n"
    "$XDG_DATA_DIRS/borvante y por último en el directorio de datos del programa:\n"
    "  @DATADIR@\n"
    "BORVANTE.CFG en el directorio actual, en PATH, en $XDG_CONFIG_HOME/borvante\n"
    "(~/.config/borvante) y por último en el directorio de datos.\n"
    "\n"
    "En el modo de inserción BORVANTE_HARDLINE es la marca de línea dura del editor\n"
    "de correo (<< sin definir; vacía para ninguna) y BORVANTE_CHARSET su juego de\n"
    "caracteres si no es el de la locale (CP437, UTF-8, ISO-8859-1...; /u manda).\n"
    "\n"
    "Estado de salida: 0 terminado; 1 un fallo avisado en la salida de errores (no\n"
    "hay terminal que pueda mostrar la pantalla, un font que no se encuentra,\n"
    "rótulos que no se pudieron guardar); 2 una opción desconocida; 255 Ctrl+C,\n"
    "SIGTERM o SIGHUP; cualquier otro valor es el número de un error en tiempo de\n"
    "ejecución.\n";

// substr stops at the end of `s`, so a string shorter than the prefix compares unequal instead of
// being read past its end: "-" does not start with "--".
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

// The first argument that matches decides and the rest are not looked at: "--help --foo" gives the
// help, "--foo --help" a bad option "--foo". An unknown argument with a single dash, such as "-x",
// passes through here and turns up in IgnoredArguments instead.
CommandLineRequest ReadRequest(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return {Request::kHelp, {}};
    if (a == "--version" || a == "-V") return {Request::kVersion, {}};
    // Has to come after the two tests above, since "--help" and "--version" start with "--" as
    // well. A bare "--" or "--help=x" also ends up here.
    if (StartsWith(a, "--")) return {Request::kBadOption, a};
  }
  return {};
}

namespace {

}  // namespace

// Mirrors the tests in Borvante::CheckParams, and the two must change together: an option added
// only there would be reported as ignored although it worked. The arguments come back as typed, in
// their order, duplicates included.
std::vector<std::string> IgnoredArguments(const std::vector<std::string>& args) {
  std::vector<std::string> ignored;
  // Only a small "/h" in first place counts, as in CheckParams; "/H", or "/h" further on, is
  // listed as ignored.
  if (!args.empty() && args[0] == "/h") return ignored;  // the help screen, and the run ends
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only the letter is compared without regard to case. An empty argument gives an empty `up`,
    // matches nothing and is listed.
    const std::string up = platform::UpCase(a.substr(0, 2));
    // The length test is needed because `up` holds just two characters: "/sx" also gives "/S", yet
    // CheckParams accepts only the exact "/S".
    if (up == "/S" && a.size() == 2) continue;
    if (up == "/U" && a.size() == 2) continue;
    // No length test here, as the value follows the letter and may be empty: a bare "/f" means
    // standard output.
    if (up == "/C" || up == "/F") continue;
    ignored.push_back(a);
  }
  return ignored;
}

// Meant for a list with at least one entry; an empty one would leave a gap in the sentence.
std::string IgnoredArgumentsText(const std::vector<std::string>& ignored, bool spanish) {
  std::string list;
  // Each entry adds at least its quotes, so `list` is empty only before the first one, even when
  // an argument is itself empty. "-x" and "/q" become '-x', '/q'.
  for (const std::string& a : ignored) list += (list.empty() ? "" : ", ") + (spanish ? "«" + a + "»" : "'" + a + "'");
  return spanish ? "borvante: no se ha tenido en cuenta " + list +
                       " (las opciones son /s, /u, /c<font> y /f<fichero>; borvante --help)\n"
                 : "borvante: ignored " + list + " (the options are /s, /u, /c<font> and /f<file>; borvante --help)\n";
}

std::string NoTerminalText(bool spanish) {
  return spanish ? "borvante: se necesita un terminal (no hay /dev/tty); para scripts y tuberías está "
                   "borvante-banner.\n"
                 : "borvante: a terminal is needed (there is no /dev/tty); for scripts and pipes there is "
                   "borvante-banner.\n";
}

// Works on a copy, since the constants cannot be edited. A long `dataDir` just makes its line
// longer; nothing is wrapped again.
std::string UsageText(bool spanish, std::string_view dataDir) {
  std::string text(spanish ? kUsageSpanish : kUsageEnglish);
  const std::string_view mark = "@DATADIR@";
  // An empty `dataDir` is shown as the relative "share/borvante", so the line is never blank.
  // Without the mark the text stays as it is.
  if (const size_t at = text.find(mark); at != std::string::npos)
    text.replace(at, mark.size(), dataDir.empty() ? "share/borvante" : dataDir);
  return text;
}

std::string VersionText() { return std::string("borvante ") + BORVANTE_PORT_VERSION + "\n"; }

std::string BadOptionText(std::string_view option, bool spanish) {
  // Copied because a string_view cannot be joined to the literals with +.
  const std::string o(option);
  return spanish ? "borvante: opción desconocida «" + o + "» (borvante --help muestra las opciones)\n"
                 : "borvante: unknown option '" + o + "' (borvante --help lists the options)\n";
}

// Returns the exit status: 0 when the text was written, 1 when it was not, 2 for a bad option.
// Whatever is neither a bad option nor help gets the version, so a caller must first sort out a
// run that asked for nothing. Both streams stay open.
int Answer(const CommandLineRequest& request, bool spanish, std::string_view dataDir, std::FILE* out,
           std::FILE* err) {
  // Goes to `err` alone, so a pipe reading `out` receives nothing.
  if (request.request == Request::kBadOption) {
    std::fputs(BadOptionText(request.option, spanish).c_str(), err);
    std::fflush(err);
    return 2;
  }
  const std::string text = request.request == Request::kHelp ? InMessageCodeset(UsageText(spanish, dataDir)) : VersionText();
  // A successful call need not reset errno, so an old value could otherwise be reported as the
  // reason.
  errno = 0;
  // The flush belongs to the test: on a buffered stream fputs may only fill the buffer, and a full
  // disk shows up when it is emptied. After a failed fputs the flush is skipped, which keeps its
  // errno.
  const bool written = std::fputs(text.c_str(), out) >= 0 && std::fflush(out) == 0;
  if (written) return 0;
  // A reader that has had enough (| head) needs no message.
  const int why = errno;
  // EPIPE arrives here only where SIGPIPE is ignored or blocked; by default the signal ends the
  // process first. `why` was saved because the calls below may change errno.
  if (why != EPIPE) {
    // A failure line, as the program's others: Spanish unless another language is named.
    if (ProgramSpeaksSpanish())
      std::fprintf(err, "borvante: no se pudo escribir en la salida estándar: %s\n", SpanishReason(why).c_str());
    else
      std::fprintf(err, "borvante: could not write to standard output: %s\n", std::strerror(why));
    std::fflush(err);
  }
  // A closed pipe ends here too: no message, but still status 1.
  return 1;
}

}  // namespace borvante
