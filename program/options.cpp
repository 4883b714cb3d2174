// SPDX-License-Identifier: MIT
// The configuration file and the command line: the drawing characters, shadow, font,
// output file and the help screen.
#include "platform/text/ascii.h"
#include "platform/text/cp437.h"
#include "platform/process/machine.h"
#include "program/borvante.h"
#include "lettering/cfgfile.h"
#include "lettering/search.h"

namespace borvante {

// Fills the program's settings from two sources. CheckCFG takes the three drawing characters, in
// the order space, shadow, fill, from the configuration file; when none is found or ReadCfg gives
// nothing, they keep their values. CheckParams goes through the arguments, where a later one
// overrides an earlier.
void Borvante::CheckCFG() {
  std::string S = SearchFor("BORVANTE.CFG", SearchKind::kConfig);
  if (S.empty()) return;
  if (const auto chars = ReadCfg(S)) {
    SpaceChar = (*chars)[0];
    ShadowChar = (*chars)[1];
    FillChar = (*chars)[2];
  }
}

void Borvante::CheckParams() {
  if (platform::M().run.ParamStr(1) == "/h") Help();
  const int count = platform::M().run.ParamCount();
  for (int I = 1; I <= count; ++I) {
    std::string S = platform::UpCase(platform::M().run.ParamStr(I));
    if (S == "/S") DoShadow = true;
    if (S == "/U") DoUtf8 = true;
    if (S.compare(0, 2, "/C") == 0) FS = S.substr(2);
    // A new file gets its name as typed; GOLDED.MSG's mode is known in any case.
    if (S.compare(0, 2, "/F") == 0) StdFile = S == "/FGOLDED.MSG" ? S.substr(2) : platform::M().run.ParamStr(I).substr(2);
  }
}

void Borvante::Help() {
  platform::Console& crt = platform::M().crt;
  crt.TextAttr = 0x07;
  crt.ClrScr();
  crt.WriteLn("BORVANTE " + std::string(version));
  crt.WriteLn();
  crt.WriteLn("SINTAXIS: BORVANTE [/c<font>[.FNT]] [/s] [/f<fichero>]");
  crt.WriteLn();
  crt.WriteLn(platform::Cp437("Por defecto cargará el font NORMAL.FNT y usará el fichero BORVANTE.TXT"));
  crt.WriteLn();
  crt.WriteLn("/s    -> Caracteres con sombra");
  crt.WriteLn(platform::Cp437("/f    -> Indica a que fichero se añadirá el texto."));
  crt.WriteLn();
  platform::Halt(0);
}

}  // namespace borvante
