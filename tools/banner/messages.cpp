// SPDX-License-Identifier: MIT
#include "tools/banner/messages.h"


#include "program/usage.h"

namespace bannertool {

namespace {

struct Text {
  const char* english;
  const char* spanish;
};

constexpr const char* kUsageEnglish =
    "Usage: borvante-banner [OPTION]... [TEXT]...\n"
    "Draws TEXT on standard output in large lettering of block characters, as\n"
    "BORVANTE draws its banners. The arguments joined by spaces are one text;\n"
    "without any, or with -, each line of standard input is one.\n"
    "\n"
    "  -f, --font=FONT    the font (default NORMAL.FNT; a name without a dot gets\n"
    "                     .FNT), looked for as BORVANTE looks for it\n"
    "  -s, --shadow       a shadow (▓) right of every pixel\n"
    "  -c, --chars=CHARS  the space, shadow and fill characters, all three\n"
    "                     (default: those of BORVANTE.CFG, else \" ▓█\")\n"
    "  -w, --width=N      wraps at spaces so that each banner fits N columns\n"
    "                     (default: the terminal's width, else 80); 0 never wraps\n"
    "      --crop         no blank rows above and below, no spaces at row ends\n"
    "      --half         half the height, drawn with ▀ ▄ █ (not with -s or -c)\n"
    "      --cp437        CP437 bytes instead of UTF-8\n"
    "      --crlf         rows ended by CR LF instead of LF\n"
    "  -h, --help         this text\n"
    "  -V, --version      the version\n"
    "\n"
    "With --cp437 --crlf, a text gives the bytes BORVANTE appends to BORVANTE.TXT.\n"
    "Fonts are looked for as named, in the current directory, along PATH, in\n"
    "$XDG_DATA_HOME/borvante, in each $XDG_DATA_DIRS/borvante, then in\n"
    "share/borvante beside this program's bin; BORVANTE.CFG in the current\n"
    "directory, along PATH, in $XDG_CONFIG_HOME/borvante, then in share/borvante.\n"
    "Messages are in Spanish where LC_ALL, LC_MESSAGES or LANG begins with \"es\".\n"
    "Exit status: 0 drawn; 1 a font not found or unreadable, or a failed read or\n"
    "write; 2 bad usage.\n";

constexpr const char* kUsageSpanish =
    "Uso: borvante-banner [OPCIÓN]... [TEXTO]...\n"
    "Dibuja TEXTO en la salida estándar con letras grandes de caracteres de\n"
    "bloque, como BORVANTE dibuja sus rótulos. Los argumentos unidos por espacios\n"
    "son un texto; sin ninguno, o con -, cada línea de la entrada estándar es uno.\n"
    "\n"
    "  -f, --font=FONT    el font (por defecto NORMAL.FNT; a un nombre sin punto\n"
    "                     se le añade .FNT), buscado como lo busca BORVANTE\n"
    "  -s, --shadow       una sombra (▓) a la derecha de cada punto\n"
    "  -c, --chars=CARS   los caracteres de espacio, sombra y relleno, los tres\n"
    "                     (por defecto: los de BORVANTE.CFG, si no \" ▓█\")\n"
    "  -w, --width=N      corta en los espacios para que cada rótulo quepa en N\n"
    "                     columnas (por defecto: el ancho del terminal, si no 80);\n"
    "                     0 no corta nunca\n"
    "      --crop         sin filas vacías arriba ni abajo, sin espacios al final\n"
    "      --half         la mitad de alto, con ▀ ▄ █ (no con -s ni con -c)\n"
    "      --cp437        bytes CP437 en lugar de UTF-8\n"
    "      --crlf         filas terminadas en CR LF en lugar de LF\n"
    "  -h, --help         este texto\n"
    "  -V, --version      la versión\n"
    "\n"
    "Con --cp437 --crlf, un texto da los bytes que BORVANTE añade a BORVANTE.TXT.\n"
    "Los fonts se buscan tal como se nombran, en el directorio actual, en el PATH,\n"
    "en $XDG_DATA_HOME/borvante, en cada $XDG_DATA_DIRS/borvante y luego en\n"
    "share/borvante junto al bin de este programa; BORVANTE.CFG en el directorio\n"
    "actual, en el PATH, en $XDG_CONFIG_HOME/borvante y luego en share/borvante.\n"
    "Los mensajes salen en español si LC_ALL, LC_MESSAGES o LANG empieza por \"es\".\n"
    "Estado de salida: 0 dibujado; 1 un font que no se encuentra o no se puede\n"
    "leer, o una lectura o escritura fallida; 2 uso incorrecto.\n";

Text TextOf(Msg msg) {
  switch (msg) {
    case Msg::kUsage: return {kUsageEnglish, kUsageSpanish};
    case Msg::kUnknownOption: return {"unknown option %s (see --help)", "opción desconocida %s (véase --help)"};
    case Msg::kNeedsValue: return {"option %s needs a value (see --help)", "la opción %s necesita un valor (véase --help)"};
    case Msg::kTakesNoValue: return {"option %s takes no value (see --help)", "la opción %s no lleva valor (véase --help)"};
    case Msg::kBadWidth:
      return {"the width is a number of columns, 0 or more, not \"%s\"",
              "el ancho es un número de columnas, 0 o más, no «%s»"};
    case Msg::kBadChars:
      return {"-c takes three characters with CP437 codes (space, shadow, fill), not \"%s\"",
              "-c toma tres caracteres con código CP437 (espacio, sombra, relleno), no «%s»"};
    case Msg::kHalfWithShadow: return {"--half and -s do not combine", "--half y -s no se combinan"};
    case Msg::kHalfWithChars:
      return {"--half draws with ▀ ▄ █ and spaces; it does not combine with -c",
              "--half dibuja con ▀ ▄ █ y espacios; no se combina con -c"};
    case Msg::kFontNotFound: return {"font %s not found; looked in %s", "no se encuentra el font %s; buscado en %s"};
    case Msg::kFontUnreadable: return {"%s: cannot be opened for reading", "%s: no se puede abrir para leer"};
    case Msg::kFontTooShort:
      return {"%s: %s bytes, too short for a font (272 at least)",
              "%s: %s bytes, demasiado corto para un font (272 como mínimo)"};
    case Msg::kReadFailed: return {"standard input: %s", "entrada estándar: %s"};
    case Msg::kWriteFailed: return {"standard output: %s", "salida estándar: %s"};
    case Msg::kOutOfMemory: return {"out of memory; stopped", "memoria agotada; se detiene"};
    case Msg::kFailed: return {"stopped by an internal error", "se detiene por un error interno"};
  }
  return {"", ""};
}

}  // namespace

Lang LangFromEnv() { return borvante::SpanishMessages() ? Lang::kSpanish : Lang::kEnglish; }

std::string Say(Lang lang, Msg msg, std::initializer_list<std::string_view> args) {
  const Text text = TextOf(msg);
  const std::string_view format = lang == Lang::kSpanish ? text.spanish : text.english;
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format.compare(i, 2, "%s") == 0 && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string Tell(std::string_view line) { return "borvante-banner: " + std::string(line) + "\n"; }

}  // namespace bannertool
