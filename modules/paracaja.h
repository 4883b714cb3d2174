// SPDX-License-Identifier: MIT
// PARACAJA: the pieces of double-line frames and the drawing of rectangular frames.
#pragma once

#include <cstdint>
#include <string>

namespace paracaja {

// Eleven pieces, each a string of at most 4 characters.
struct RegGraf {
  std::string VerticeSI, VerticeSD, VerticeII, VerticeID;
  std::string BarraH, BarraV;
  std::string Cruz, TAbajo, TArriba, TDerecha, TIzquierda;
};

// The program's one set, filled with the double-line pieces at start-up.
extern RegGraf CaracGraf;

void DefineCarac(RegGraf& CaracGraf);

// A frame with its top-left corner at (X, Y) of the console window, Ancho × Alto cells,
// corners included, in the console's TextAttr. A negative X centres it on the screen.
void HacerCaja(int16_t X, int16_t Y, int16_t Ancho, int16_t Alto, RegGraf CaracGraf);

// Module start-up.
void StartUp();

}  // namespace paracaja
