// SPDX-License-Identifier: MIT
// The program object on a test machine, in a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "modules/paracaja.h"
#include "modules/recuadro.h"
#include "program/borvante.h"
#include "tests/support/test_machine.h"

namespace testing_support {

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    t.m.run.programPath = dir.ProgramPath();
    borvante::StartModules();
  }
  // Runs `body` the way main does and gives the exit status.
  int Run(const std::function<void()>& body) { return platform::RunProgram(body); }
  // A whole run of a fresh program object, ended as main ends it: the object is gone
  // (its files closed) when the exit chain runs.
  int RunMain(std::vector<std::string> args) {
    t.m.run.args = std::move(args);
    return Run([&] {
      auto program = std::make_unique<borvante::Borvante>();
      program->Main();
    });
  }
  // A font in the current directory whose glyph of code c, row r is glyph(c, r).
  template <typename F>
  void PutFont(const std::string& name, int rows, F glyph) {
    Sandbox::Write(name, MakeFont(rows, glyph));
  }

  Sandbox dir;
  TestMachine t;
  std::unique_ptr<borvante::Borvante> p = std::make_unique<borvante::Borvante>();
};

}  // namespace testing_support
