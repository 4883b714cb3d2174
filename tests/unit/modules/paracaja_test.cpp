// SPDX-License-Identifier: MIT
// PARACAJA: the double-line pieces and the frames HacerCaja draws.
#include <gtest/gtest.h>

#include "modules/paracaja.h"
#include "tests/support/test_machine.h"

using paracaja::CaracGraf;
using paracaja::HacerCaja;
using testing_support::TestMachine;

namespace {

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    paracaja::StartUp();
    t.m.crt.Write(std::string(80 * 24, '.'));  // something for the frame to cover or keep
  }
  TestMachine t;
};

TEST_F(Frames, DoubleLineSetHoldsTheElevenPieces) {
  const paracaja::RegGraf& g = CaracGraf;
  std::string all = g.VerticeSI + g.VerticeSD + g.VerticeII + g.VerticeID + g.BarraH + g.BarraV + g.Cruz +
                    g.TAbajo + g.TArriba + g.TDerecha + g.TIzquierda;
  EXPECT_EQ(all, "\xC9\xBB\xC8\xBC\xCD\xBA\xCE\xCB\xCA\xB9\xCC");
}

TEST_F(Frames, TextBoxFrameAndCentredFrameAreTheSame) {
  for (int16_t x : {int16_t{34}, int16_t{-1}}) {
    SetUp();
    HacerCaja(x, 7, 12, 3, CaracGraf);
    EXPECT_EQ(t.Text(34, 7, 12), "\xC9" + std::string(10, '\xCD') + "\xBB") << x;
    EXPECT_EQ(t.Text(34, 9, 12), "\xC8" + std::string(10, '\xCD') + "\xBC") << x;
    EXPECT_EQ(t.Text(34, 8, 12), "\xBA" + std::string(10, '.') + "\xBA") << x;
    EXPECT_EQ(t.Text(33, 7, 1), ".");
    EXPECT_EQ(t.Text(46, 7, 1), ".");
  }
}

TEST_F(Frames, CentringTruncatesTowardZero) {
  HacerCaja(-1, 2, 11, 2, CaracGraf);
  EXPECT_EQ(t.Text(34, 2, 11), "\xC9" + std::string(9, '\xCD') + "\xBB");
}

TEST_F(Frames, NarrowAndFlatFrames) {
  HacerCaja(10, 2, 2, 3, CaracGraf);
  EXPECT_EQ(t.Text(10, 2, 3), "\xC9\xBB.");
  EXPECT_EQ(t.Text(10, 3, 3), "\xBA\xBA.");
  HacerCaja(20, 2, 1, 3, CaracGraf);  // both corners still written; both sides in one column
  EXPECT_EQ(t.Text(20, 2, 2), "\xC9\xBB");
  EXPECT_EQ(t.Text(20, 3, 2), "\xBA.");
  HacerCaja(30, 2, 4, 2, CaracGraf);
  EXPECT_EQ(t.Text(30, 2, 4), "\xC9\xCD\xCD\xBB");
  EXPECT_EQ(t.Text(30, 3, 4), "\xC8\xCD\xCD\xBC");
  HacerCaja(40, 5, 4, 1, CaracGraf);  // the bottom line lands over the top line
  EXPECT_EQ(t.Text(40, 5, 4), "\xC8\xCD\xCD\xBC");
}

TEST_F(Frames, FrameInTheBottomRightCornerScrollsBeforeTheSides) {
  HacerCaja(71, 22, 10, 4, CaracGraf);
  // The bottom-right corner scrolled the screen one row: the top line now stands in row 21,
  // the bottom line in row 24, and the sides were written at their unscrolled rows 23 and 24.
  EXPECT_EQ(t.Text(71, 21, 10), "\xC9" + std::string(8, '\xCD') + "\xBB");
  EXPECT_EQ(t.Text(71, 23, 10), "\xBA" + std::string(8, '.') + "\xBA");
  EXPECT_EQ(t.Text(71, 24, 10), "\xBA" + std::string(8, '\xCD') + "\xBA");
  EXPECT_EQ(t.Text(71, 25, 10), std::string(10, ' '));
}

}  // namespace
