// SPDX-License-Identifier: MIT
// ERRORS: the exit procedure that draws the framed report, and its table of descriptions.
#include "modules/errors.h"

#include "platform/text/cp437.h"
#include "platform/process/machine.h"

namespace errors {

// Draws a framed report when a run-time error ends the program. StartUp has to run beforehand: it
// makes NewExitProc the current exit procedure and keeps the former one here, and NewExitProc puts
// that one back as its first act. If an error address is recorded, the report gives the exit code,
// its description from ErrorOf and the address through HEX. The address is then cleared, which
// marks the error as reported.
platform::ExitProcedure OldExit = nullptr;

namespace {

struct Description {
  uint8_t code;
  const char* text;  // UTF-8 here, CP437 when shown
};

// ErrorOf scans this table from the top, so gaps in the codes do no harm: 13, for one, has no row
// and gets the text for unknown errors.
constexpr Description kTable[] = {
    {1, "Número de función no válida"},
    {2, "Fichero no se encuentra"},
    {3, "Trayectoria no se encuentra"},
    {4, "Demasiados ficheros abiertos"},
    {5, "Acceso a fichero denegado"},
    {6, "Handle de fichero no válido"},
    {12, "Código de acceso a fichero no válido"},
    {15, "Número de unidad no válido"},
    {16, "No se puede borrar el directorio activo"},
    {17, "No se puede renombrar hacia unidades distintas"},
    {18, "No hay más ficheros"},
    {100, "Error de lectura de disco"},
    {101, "Error de escritura de disco"},
    {102, "Fichero no asignado"},
    {103, "Fichero no abierto"},
    {104, "Fichero no abierto para entrada"},
    {105, "Fichero no abierto para salida"},
    {106, "Formato numérico no válido"},
    {150, "Disco protegido contra escritura"},
    {151, "Bad drive request struct length"},
    {152, "Unidad no preparada"},
    {154, "Error de CRC en datos"},
    {156, "Error de búsqueda en disco"},
    {157, "Tipo de superficie (media type) desconocida"},
    {158, "Sector no encontrado"},
    {159, "Impresora sin papel"},
    {160, "Error de escritura en dispositivo"},
    {161, "Error de lectura en dispositivo"},
    {162, "Fallo del hardware"},
    {200, "División por cero"},
    {201, "Error de rango"},
    {202, "Desbordamiento de pila"},
    {203, "Memoria base insuficiente"},
    {204, "Operación de puntero no válida"},
    {205, "Desbordamiento de coma flotante (overflow)"},
    {206, "Desbordamiento de coma flotante (underflow)"},
    {207, "Operación en coma flotante no válida"},
    {208, "Manejador de overlays no instalado"},
    {209, "Error al leer fichero de overlay"},
    {210, "Objeto no inicializado"},
    {211, "Llamada a método abstracto"},
    {212, "Error de registro de flujo (stream)"},
    {213, "Collection index out of range"},
    {214, "Collection overflow error"},
    {215, "Error de desbordamiento aritmético"},
    {216, "Error de protección general"},
};

// A frame line across the 80 columns.
std::string Line(char first, char fill, char last) {
  return std::string(1, first) + std::string(78, fill) + std::string(1, last);
}

}  // namespace

void StartUp() {
  platform::ExitState& ex = platform::M().exit;
  // The former procedure is saved before it is replaced. StartUp is to be called once: a second
  // call would store NewExitProc itself in OldExit and lose the earlier procedure.
  OldExit = ex.ExitProc;
  ex.ExitProc = NewExitProc;
}

std::string ErrorOf(uint8_t N) {
  for (const Description& d : kTable)
    if (d.code == N) return platform::Cp437(d.text);
  // Plain ASCII, so it needs no conversion to CP437.
  return "Error desconocido";
}

std::string HEX(uint16_t C) {
  std::string S;
  while (C != 0) {
    const uint16_t B = C % 16;
    C = static_cast<uint16_t>(C >> 4);
    // The lowest digit comes out first, so each one goes in at the front: 0x1A2F yields F, 2, A, 1
    // and reads "1A2F". Zero yields no digit at all and is made up wholly of padding, "0000".
    S.insert(S.begin(), static_cast<char>(B < 10 ? '0' + B : 'A' + B - 10));
  }
  while (S.size() < 4) S.insert(S.begin(), '0');
  return S;
}

// The BIOS call takes the row before the column, the reverse of this function's order.
void GotoXY(uint8_t X, uint8_t Y) { platform::BiosSetCursorPos(platform::M().screen, Y, X); }

void NewExitProc() {
  platform::Machine& m = platform::M();
  platform::Console& crt = m.crt;
  // Restored before anything is drawn, so an error raised during the report does not lead back
  // into this procedure.
  m.exit.ExitProc = OldExit;
  if (!m.exit.ErrorAddr) return;
  // A copy, because the record itself is reset at the end.
  const platform::ErrorAddress where = *m.exit.ErrorAddr;

  // Video mode 3 is 80 x 25 colour text; setting it also clears whatever the program had on the
  // screen.
  platform::BiosSetVideoMode(m.screen, 3);
  // The right side goes down first, on rows 1 to 4. The report's four lines then start at the left
  // and move on with a line end, without padding out to column 79.
  for (uint8_t I = 1; I <= 4; ++I) {
    GotoXY(79, I);
    crt.WriteChar(0xBA);
  }
  GotoXY(0, 0);
  crt.Write(Line('\xC9', '\xCD', '\xBB'));  // ends in column 79: the cursor moves on to row 1
  crt.WriteLn("\xBA Orvell Error Handler");
  crt.Write(platform::Cp437("║ Error en tiempo de ejecución nº"));
  crt.WriteNum(m.exit.ExitCode);
  crt.WriteLn();
  // ErrorOf takes a byte, so the description goes by the low byte of the code, while the number
  // above is written whole.
  crt.WriteLn(platform::Cp437("║ Descripción: ") + ErrorOf(static_cast<uint8_t>(m.exit.ExitCode & 0xFF)) + ".");
  crt.WriteLn(platform::Cp437("║ Dirección de error: ") + HEX(where.segment) + ":" + HEX(where.offset));
  crt.Write(Line('\xC8', '\xCD', '\xBC'));
  m.exit.ErrorAddr.reset();  // the library writes no message of its own now
}

}  // namespace errors
