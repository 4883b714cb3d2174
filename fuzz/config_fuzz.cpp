// SPDX-License-Identifier: MIT
// The configuration reader on any file: the three drawing characters are its first three
// bytes as they are, 0x1A for each one the file lacks; found along PATH under the name's
// common spellings, and under no other (the characters then keep their start values).
// (A BORVANTE.CFG in the current directory would win: run it elsewhere.)
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "program/borvante.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::TheMachine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::TheMachine();
  // The first byte chooses how the file's name is written; the rest is its content.
  static const char* const kNames[] = {"BORVANTE.CFG", "borvante.cfg", "Borvante.cfg", "BoRvAnTe.CfG"};
  const int which = size > 0 ? data[0] % 4 : 0;
  const char* name = kNames[which];
  const uint8_t* content = size > 0 ? data + 1 : data;
  const size_t length = size > 0 ? size - 1 : 0;
  for (const char* n : kNames) ::unlink(fuzzing::InSandbox(n).c_str());
  fuzzing::PutFile(name, content, length);

  auto program = std::make_unique<borvante::Borvante>();
  program->CheckCFG();
  if (which == 3) {  // not a spelling looked for along PATH
    FUZZ_CHECK(program->SpaceChar == 0x20 && program->ShadowChar == 0xB2 && program->FillChar == 0xDB);
    return 0;
  }
  auto byte = [&](size_t i) { return i < length ? content[i] : uint8_t{0x1A}; };
  FUZZ_CHECK(program->SpaceChar == byte(0));
  FUZZ_CHECK(program->ShadowChar == byte(1));
  FUZZ_CHECK(program->FillChar == byte(2));
  return 0;
}
