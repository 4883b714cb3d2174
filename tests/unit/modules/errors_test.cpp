// SPDX-License-Identifier: MIT
// ERRORS: the descriptions, HEX and the framed report at the program's end.
#include <gtest/gtest.h>

#include <new>

#include "modules/errors.h"
#include "platform/text/cp437.h"
#include "tests/support/test_machine.h"

using testing_support::TestMachine;

namespace {

TEST(Errors, Hex) {
  EXPECT_EQ(errors::HEX(0), "0000");
  EXPECT_EQ(errors::HEX(0x1A7), "01A7");
  EXPECT_EQ(errors::HEX(0xFFFF), "FFFF");
  EXPECT_EQ(errors::HEX(0xB800), "B800");
}

TEST(Errors, Descriptions) {
  struct Case {
    uint8_t code;
    const char* text;
  };
  // 153 lies among codes that have a description, 0 and 255 are the ends of the byte range; all
  // three must fall back to the same text.
  for (Case c : {Case{1, "Número de función no válida"}, Case{2, "Fichero no se encuentra"},
                 Case{151, "Bad drive request struct length"}, Case{200, "División por cero"},
                 Case{203, "Memoria base insuficiente"}, Case{216, "Error de protección general"},
                 Case{153, "Error desconocido"}, Case{0, "Error desconocido"}, Case{255, "Error desconocido"}}) {
    // The conversion prints the code as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(errors::ErrorOf(c.code), platform::Cp437(c.text)) << int{c.code};
  }
}

class Report : public ::testing::Test {
 protected:
  Report() {
    // OldExit is global and outlives each test's machine, so a procedure left by another test must
    // not stay chained.
    errors::OldExit = nullptr;
    t.m.crt.TextAttr = 0x1F;
    t.m.crt.ClrScr();
    t.m.crt.Write("what was on screen");
    errors::StartUp();
  }
  // An address makes the end a run-time error and brings up the report; without one the program
  // halts in order and nothing is drawn, even for a nonzero code.
  int End(int code, std::optional<platform::ErrorAddress> where) {
    return platform::RunProgram([&] {
      if (where) platform::RunErrorAt(static_cast<uint8_t>(code), *where);
      platform::Halt(code);
    });
  }
  std::string Trimmed(int row) const {
    std::string s = t.Row(row);
    // On a row of spaces find_last_not_of gives npos, and npos + 1 is 0, so the result is empty.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  TestMachine t;
};

TEST_F(Report, RuntimeErrorDrawsTheFrame) {
  t.m.crt.TextAttr = 0x07;
  EXPECT_EQ(End(203, platform::ErrorAddress{0, 0x1A7}), 203);
  const std::string bar(78, '\xCD');
  EXPECT_EQ(t.Row(1), "\xC9" + bar + "\xBB");
  // Padded and then cut at 79, which puts the right-hand side in column 80.
  EXPECT_EQ(t.Row(2), ("\xBA Orvell Error Handler" + std::string(80, ' ')).substr(0, 79) + "\xBA");
  const std::string code = platform::Cp437("║ Error en tiempo de ejecución nº203");
  EXPECT_EQ(t.Row(3), code + std::string(79 - code.size(), ' ') + "\xBA");
  EXPECT_EQ(Trimmed(4).substr(0, 41), platform::Cp437("║ Descripción: Memoria base insuficiente."));
  EXPECT_EQ(Trimmed(5).substr(0, 31), platform::Cp437("║ Dirección de error: 0000:01A7"));
  for (int row = 2; row <= 5; ++row) EXPECT_EQ(t.Text(80, row, 1), "\xBA") << row;
  EXPECT_EQ(t.Row(6), "\xC8" + bar + "\xBC");
  for (int row = 7; row <= 25; ++row) EXPECT_EQ(t.Row(row), std::string(80, ' '));
  EXPECT_EQ(t.Attr(40, 10), 0x07);
  EXPECT_EQ(t.CursorX(), 1);  // where the shell goes on
  EXPECT_EQ(t.CursorY(), 7);
  // In the Turbo Pascal scheme an address still set after the exit procedures brings the runtime's
  // own error line, so the report has to clear it.
  EXPECT_FALSE(t.m.exit.ErrorAddr.has_value());
}

TEST_F(Report, LongestDescriptionEndsInColumn58) {
  End(157, platform::ErrorAddress{0x12, 0x3456});
  EXPECT_EQ(Trimmed(4).size(), 80u);
  std::string row = t.Row(4);
  EXPECT_EQ(row.substr(57, 2), "a.");  // columns 57 and 58, counted from 0
  EXPECT_EQ(row.substr(59, 20), std::string(20, ' '));
  EXPECT_EQ(row[79], '\xBA');
  // The label takes 22 columns, frame side included, so the address starts in column 23.
  EXPECT_EQ(t.Text(23, 5, 9), "0012:3456");
}

TEST_F(Report, ReportUsesTheColoursInUse) {
  t.m.crt.TextAttr = 0x70;
  End(200, platform::ErrorAddress{});
  EXPECT_EQ(t.Attr(1, 1), 0x70);
  EXPECT_EQ(t.Attr(60, 2), 0x07);  // blank cells keep the mode switch's colours
}

TEST_F(Report, OrderlyEndsDrawNothing) {
  for (int code : {0, 255, 1}) {
    // An ending uses up the exit procedure, so each round needs fresh exit state and a new
    // StartUp.
    t.m.exit = {};
    errors::StartUp();
    EXPECT_EQ(End(code, std::nullopt), code);
    EXPECT_EQ(t.Text(1, 1, 18), "what was on screen") << code;
  }
}

TEST_F(Report, ExhaustedHeapIsError203) {
  EXPECT_EQ(platform::RunProgram([] { throw std::bad_alloc(); }), 203);
  EXPECT_EQ(t.Text(1, 4, 41), platform::Cp437("║ Descripción: Memoria base insuficiente."));
}

TEST_F(Report, ChainsToThePreviousExitProcedure) {
  // Static storage lets the lambda count without a capture; the reset keeps repeated runs in one
  // process correct.
  static int calls;
  calls = 0;
  errors::OldExit = [] { ++calls; };
  End(0, std::nullopt);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(t.m.exit.ExitProc, nullptr);
}

}  // namespace
