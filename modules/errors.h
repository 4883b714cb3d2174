// SPDX-License-Identifier: MIT
// ERRORS: a run-time error ends the program with a framed report in Spanish at the top
// of a cleared screen, in place of the run-time library's one-line message.
//
// Errors in the modules: as the DOS units had them. A fault in the program's own logic
// (a box with no room for its text, no memory for a string) is RunError with the run-time
// library's code, reported here. Nothing else in the modules fails.
#pragma once

#include <cstdint>
#include <string>

#include "platform/process/progend.h"

namespace errors {

// The exit procedure that was current before NewExitProc; NewExitProc hands over to it.
extern platform::ExitProcedure OldExit;

// Module start-up: keeps the current exit procedure in OldExit and installs NewExitProc.
void StartUp();

// Draws the report when a run-time error ended the program; otherwise does nothing.
void NewExitProc();

// The description of error code N.
std::string ErrorOf(uint8_t N);

// C as four upper-case hexadecimal digits.
std::string HEX(uint16_t C);

// Puts the cursor at column X, row Y (0-based, absolute) through the video BIOS.
void GotoXY(uint8_t X, uint8_t Y);

}  // namespace errors
