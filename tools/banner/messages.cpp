// SPDX-License-Identifier: MIT
#include "tools/banner/messages.h"


#include "platform/lang/language.h"

namespace bannertool {

namespace {

// One message in both languages. The pointers refer to string literals, which last as long as the
// program, so a Text can be returned by value freely. Both formats need the same number of %s in
// the same order, because Say fills them by position and not by meaning.
struct Text {
  const char* english;
  const char* spanish;
};

// The adjacent literals join into one string, so each line carries its own \n; without it two
// lines would run together. InfoText cuts this text at the first LF to answer code 0, so the first
// line has to make sense alone. The text is UTF-8, and main converts it to the message codeset
// before printing.
constexpr const char* kUsageEnglish =
    "Usage: borvante-banner [OPTION]... [TEXT]...\n"
    "Draws TEXT on standard output in large lettering of block characters, as\n"
    "BORVANTE draws its banners. The arguments joined by spaces are one text;\n"
    "without any, or with -, each line of standard input is one.\n"
    "\n"
    "  -f, --font=FONT    the font (default NORMAL.FNT; a name without a dot gets\n"
    "                     .FNT), looked for as BORVANTE looks for it\n"
    "  -d DIR             looks for the font in DIR first\n"
    "  -s, --shadow       a shadow (▓) right of every pixel\n"
    "      --chars=CHARS  the space, shadow and fill characters, all three\n"
    "                     (default: those of BORVANTE.CFG, else \" ▓█\")\n"
    "  -w, --width=N      wraps at spaces so that each banner fits N columns\n"
    "                     (default: the terminal's width, else 80); 0 never wraps\n"
    "  -t                 the terminal's width, also when the output is not one\n"
    "  -c, -l, -r         each banner centred, to the left, to the right of the width\n"
    "  -x                 the direction's side (-R: right; else left), the default\n"
    "  -L, -X             left to right, the default\n"
    "  -R                 right to left: the characters in reverse order\n"
    "  -I N               figlet's information and nothing drawn: 0 the version and\n"
    "                     usage, 1 the version as a number, 2 the font directory,\n"
    "                     3 the font, 4 the width, 5 the font formats\n"
    "      --list         the fonts that can be used, with their heights\n"
    "      --crop         no blank rows above and below, no spaces at row ends\n"
    "      --half         half the height, drawn with ▀ ▄ █ (not with -s or --chars)\n"
    "      --cp437        CP437 bytes instead of UTF-8\n"
    "      --crlf         rows ended by CR LF instead of LF\n"
    "  -h, --help         this text\n"
    "  -V, -v, --version  the version\n"
    "\n"
    "figlet's -k -W -S -o -p -n -D -E -N, -m N and -C FILE are accepted and change\n"
    "nothing: every character is a cell 8 pixels wide, with nothing to smush.\n"
    "With --cp437 --crlf, a text gives the bytes BORVANTE appends to BORVANTE.TXT.\n"
    "Fonts are looked for as named, in the current directory, along PATH, in\n"
    "$XDG_DATA_HOME/borvante, in each $XDG_DATA_DIRS/borvante, then in\n"
    "share/borvante beside this program's bin; BORVANTE.CFG in the current\n"
    "directory, along PATH, in $XDG_CONFIG_HOME/borvante, in each\n"
    "$XDG_CONFIG_DIRS/borvante, then in share/borvante.\n"
    "Messages are in Spanish where LANGUAGE, else LC_ALL, LC_MESSAGES or LANG,\n"
    "begins with \"es\".\n"
    "Exit status: 0 drawn; 1 a font not found, unreadable or not a .FNT, or a\n"
    "failed read or write; 2 bad usage.\n";

// Lists the same options in the same order as the English text; a change to an option has to be
// made in both. The first line is cut out by InfoText here as well.
constexpr const char* kUsageSpanish =
    "Uso: borvante-banner [OPCIÓN]... [TEXTO]...\n"
    "Dibuja TEXTO en la salida estándar con letras grandes de caracteres de\n"
    "bloque, como BORVANTE dibuja sus rótulos. Los argumentos unidos por espacios\n"
    "son un texto; sin ninguno, o con -, cada línea de la entrada estándar es uno.\n"
    "\n"
    "  -f, --font=FONT    el font (por defecto NORMAL.FNT; a un nombre sin punto\n"
    "                     se le añade .FNT), buscado como lo busca BORVANTE\n"
    "  -d DIR             busca el font primero en DIR\n"
    "  -s, --shadow       una sombra (▓) a la derecha de cada punto\n"
    "      --chars=CARS   los caracteres de espacio, sombra y relleno, los tres\n"
    "                     (por defecto: los de BORVANTE.CFG, si no \" ▓█\")\n"
    "  -w, --width=N      corta en los espacios para que cada rótulo quepa en N\n"
    "                     columnas (por defecto: el ancho del terminal, si no 80);\n"
    "                     0 no corta nunca\n"
    "  -t                 el ancho del terminal, también si la salida no es uno\n"
    "  -c, -l, -r         cada rótulo centrado, a la izquierda, a la derecha\n"
    "  -x                 el lado de la dirección (-R: derecha; si no, izquierda),\n"
    "                     por defecto\n"
    "  -L, -X             de izquierda a derecha, por defecto\n"
    "  -R                 de derecha a izquierda: los caracteres en orden inverso\n"
    "  -I N               la información de figlet, sin dibujar: 0 la versión y el\n"
    "                     uso, 1 la versión como número, 2 el directorio de fonts,\n"
    "                     3 el font, 4 el ancho, 5 los formatos de font\n"
    "      --list         los fonts que se pueden usar, con su altura\n"
    "      --crop         sin filas vacías arriba ni abajo, sin espacios al final\n"
    "      --half         la mitad de alto, con ▀ ▄ █ (no con -s ni con --chars)\n"
    "      --cp437        bytes CP437 en lugar de UTF-8\n"
    "      --crlf         filas terminadas en CR LF en lugar de LF\n"
    "  -h, --help         este texto\n"
    "  -V, -v, --version  la versión\n"
    "\n"
    "Se aceptan -k -W -S -o -p -n -D -E -N, -m N y -C FICHERO de figlet, que no\n"
    "cambian nada: cada carácter es una celda de 8 puntos de ancho, sin nada que\n"
    "juntar.\n"
    "Con --cp437 --crlf, un texto da los bytes que BORVANTE añade a BORVANTE.TXT.\n"
    "Los fonts se buscan tal como se nombran, en el directorio actual, en el PATH,\n"
    "en $XDG_DATA_HOME/borvante, en cada $XDG_DATA_DIRS/borvante y luego en\n"
    "share/borvante junto al bin de este programa; BORVANTE.CFG en el directorio\n"
    "actual, en el PATH, en $XDG_CONFIG_HOME/borvante, en cada\n"
    "$XDG_CONFIG_DIRS/borvante y luego en share/borvante.\n"
    "Los mensajes salen en español si LANGUAGE, o si no LC_ALL, LC_MESSAGES o LANG,\n"
    "empieza por \"es\".\n"
    "Estado de salida: 0 dibujado; 1 un font que no se encuentra, no se puede leer\n"
    "o no es un .FNT, o una lectura o escritura fallida; 2 uso incorrecto.\n";

// The switch has no default, so a compiler that checks enumerators can point out a message added
// without its texts. The formats have no LF at the end, apart from the usage texts: ErrLine or the
// caller adds it.
Text TextOf(Msg msg) {
  switch (msg) {
    case Msg::kUsage: return {kUsageEnglish, kUsageSpanish};
    case Msg::kUnknownOption: return {"unknown option %s (see --help)", "opción desconocida %s (véase --help)"};
    case Msg::kNeedsValue: return {"option %s needs a value (see --help)", "la opción %s necesita un valor (véase --help)"};
    case Msg::kTakesNoValue: return {"option %s takes no value (see --help)", "la opción %s no lleva valor (véase --help)"};
    // The value is quoted as it was given, so an empty one is still visible in the message, as "".
    case Msg::kBadWidth:
      return {"the width is a number of columns, 0 or more, not \"%s\"",
              "el ancho es un número de columnas, 0 o más, no «%s»"};
    case Msg::kBadChars:
      return {"--chars takes three characters with CP437 codes (space, shadow, fill), not \"%s\"",
              "--chars toma tres caracteres con código CP437 (espacio, sombra, relleno), no «%s»"};
    case Msg::kBadInfo:
      return {"-I takes a number (0 to 5 answer), not \"%s\"", "-I toma un número (del 0 al 5 responden), no «%s»"};
    case Msg::kHalfWithShadow: return {"--half and -s do not combine", "--half y -s no se combinan"};
    case Msg::kHalfWithChars:
      return {"--half draws with ▀ ▄ █ and spaces; it does not combine with --chars",
              "--half dibuja con ▀ ▄ █ y espacios; no se combina con --chars"};
    // There are no words here to translate, so one format serves both languages; any wording has
    // to come in the arguments.
    case Msg::kNotAFont: return {"%s: %s", "%s: %s"};
    // InfoText follows this with an empty line and then the usage line.
    case Msg::kInfoAbout:
      return {"BORVANTE's lettering in the manner of figlet, for its command lines.",
              "Las letras de BORVANTE al modo de figlet, con sus líneas de órdenes."};
    // ListFonts passes the directories already joined: with "a" and "b" searched, the message
    // reads "no .FNT font in a, b".
    case Msg::kNoFonts: return {"no .FNT font in %s", "ningún font .FNT en %s"};
    // The font's name comes first and the places searched second. A translation that needed them
    // the other way round could not be expressed, as %s carries no number.
    case Msg::kFontNotFound: return {"font %s not found; looked in %s", "no se encuentra el font %s; buscado en %s"};
    case Msg::kFontUnreadable: return {"%s: cannot be opened for reading", "%s: no se puede abrir para leer"};
    // The byte count has to be turned into text by the caller, because Say takes only strings.
    case Msg::kFontTooShort:
      return {"%s: %s bytes, too short for a font (272 at least)",
              "%s: %s bytes, demasiado corto para un font (272 como mínimo)"};
    case Msg::kReadFailed: return {"standard input: %s", "entrada estándar: %s"};
    case Msg::kWriteFailed: return {"standard output: %s", "salida estándar: %s"};
    // Main builds this line before any drawing and keeps it for when memory has run out, so it has
    // no %s: a detail known only at the failure could not be put in.
    case Msg::kOutOfMemory: return {"out of memory; stopped", "memoria agotada; se detiene"};
    // Where the exception has a description, main adds it after this text in parentheses.
    case Msg::kFailed: return {"stopped by an internal error", "se detiene por un error interno"};
  }
  // Reached only by a value that matches no case; it gives an empty message instead of running off
  // the end of the function.
  return {"", ""};
}

}  // namespace

// Two languages only: whatever is not found to be Spanish gets English.
Lang LangFromEnv() { return borvante::SpanishMessages() ? Lang::kSpanish : Lang::kEnglish; }

// Copies the format and puts the next argument in place of each %s, from left to right. With "%s:
// %s" and the arguments "a" and "b" the result is "a: b". Arguments left over are ignored, and a
// %s with no argument left stays in the text as it is. Inserted text is not searched again, so a
// file name that itself contains %s comes out unchanged.
std::string Say(Lang lang, Msg msg, std::initializer_list<std::string_view> args) {
  const Text text = TextOf(msg);
  const std::string_view format = lang == Lang::kSpanish ? text.spanish : text.english;
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    // At the last character compare has just one character to look at, so a % at the very end does
    // not match and nothing past the end is read. Such a %, or one before another letter, is
    // copied like any other character.
    if (format.compare(i, 2, "%s") == 0 && arg != args.end()) {
      out += *arg++;
      // Steps over the "s"; the loop's own increment then moves to the character after it.
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// Adds the program's name in front and the one LF at the end, so the line passed in should have
// neither. The usage text ends with its own LF and is printed without this.
std::string ErrLine(std::string_view line) { return "borvante-banner: " + std::string(line) + "\n"; }

}  // namespace bannertool
