// SPDX-License-Identifier: MIT
// PARACAJA: the double-line pieces and HacerCaja.
#include "modules/paracaja.h"

#include "platform/process/machine.h"

namespace paracaja {

RegGraf CaracGraf;

namespace {
constexpr const char* kDoubleLine[11] = {"\xC9", "\xBB", "\xC8", "\xBC", "\xCD", "\xBA",
                                         "\xCE", "\xCB", "\xCA", "\xB9", "\xCC"};

// A frame piece holds at most 4 characters.
std::string Piece(const char* s) { return std::string(s).substr(0, 4); }

// The low byte, as a coordinate passed on as a byte keeps it.
uint8_t Lo8(int v) { return static_cast<uint8_t>(v & 0xFF); }
}  // namespace

void DefineCarac(RegGraf& g) {
  std::string* fields[11] = {&g.VerticeSI, &g.VerticeSD, &g.VerticeII, &g.VerticeID,
                             &g.BarraH,    &g.BarraV,    &g.Cruz,      &g.TAbajo,
                             &g.TArriba,   &g.TDerecha,  &g.TIzquierda};
  for (int i = 0; i < 11; ++i) *fields[i] = Piece(kDoubleLine[i]);
}

void HacerCaja(int16_t X, int16_t Y, int16_t Ancho, int16_t Alto, RegGraf g) {
  platform::Console& crt = platform::M().crt;
  if (X < 0) X = static_cast<int16_t>((80 - Ancho) / 2);
  auto line = [&](int row, const std::string& left, const std::string& right) {
    crt.GotoXY(Lo8(X), Lo8(row));
    crt.Write(left);
    for (int i = 3; i <= Ancho; ++i) crt.Write(g.BarraH);
    crt.Write(right);
  };
  line(Y, g.VerticeSI, g.VerticeSD);
  line(Y + Alto - 1, g.VerticeII, g.VerticeID);
  for (int i = 1; i <= Alto - 2; ++i) {
    crt.GotoXY(Lo8(X), Lo8(Y + i));
    crt.Write(g.BarraV);
    crt.GotoXY(Lo8(X + Ancho - 1), Lo8(Y + i));
    crt.Write(g.BarraV);
  }
}

void StartUp() { DefineCarac(CaracGraf); }

}  // namespace paracaja
