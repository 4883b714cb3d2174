// SPDX-License-Identifier: MIT
// The driver: the first screen, the configuration and command line, the font, then the
// input loop of box, banner and prompt, and the end.
#include "modules/errors.h"
#include "modules/paracaja.h"
#include "modules/recuadro.h"
#include "platform/text/cp437.h"
#include "platform/process/machine.h"
#include "program/borvante.h"

namespace borvante {

Borvante::Borvante() : FONT(4096, 0) {}

Borvante::~Borvante() {
  // A break or an error can end the program while the box holds its text.
  R.Release();
}

void StartModules() {
  errors::StartUp();
  paracaja::StartUp();
  recuadro::StartUp();
}

void Borvante::TitleLine() {
  platform::Console& crt = platform::M().crt;
  crt.TextAttr = 0x4E;
  crt.Write(" BORVANTE ");
  crt.Write(version);
  crt.ClrEol();
  crt.WriteLn();
}

void Borvante::Main() {
  platform::Console& crt = platform::M().crt;
  Golded = false;
  crt.TextAttr = 0x1F;
  crt.ClrScr();
  DoShadow = false;
  CheckCFG();
  TitleLine();
  FS.clear();
  CheckParams();
  SettleFontName();
  LoadFont(FS);

  for (;;) {
    crt.TextAttr = 0x1F;
    crt.ClrScr();
    TitleLine();

    if (StdFile == "GOLDED.MSG") PrepareGolded();  // the bare name only: no drive, no directory
    OpenOutput();

    R.Init("TEXTO", 9, 34, 7, 45, 9, 0x71, 0x70, true);
    R.Edit(Normal);  // Esc does not cancel: the text is taken either way
    texto = R.GetText();
    R.Release();

    crt.Window(1, 2, 80, 25);
    crt.TextAttr = 0x07;
    crt.ClrScr();
    crt.Window(1, 1, 80, 25);
    crt.GotoXY(1, 3);
    X = 1;
    Doit(texto);

    crt.GotoXY(1, 25);
    crt.Write(" Pulse una tecla para continuar...");
    StoreOutput();
    if (!texto.empty()) crt.ReadKey();
    CloseOutput();
    if (texto.empty()) break;
  }

  if (Golded) InsertFile();
  crt.GotoXY(1, 25);
  crt.ClrEol();
  crt.GotoXY(1, 24);
  platform::Halt(0);
}

}  // namespace borvante
