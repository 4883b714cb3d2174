// SPDX-License-Identifier: MIT
#include "platform/process/machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Told(platform::Machine& m, int status, int& result) {
  std::FILE* f = std::tmpfile();
  result = m.TellAll(status, f);
  std::rewind(f);
  std::string out;
  for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
  std::fclose(f);
  return out;
}

TEST(MachineNotices, EachFailureIsToldOnceAndAnOrderlyEndBecomesOne) {
  platform::Machine m;
  int status = -1;
  EXPECT_EQ(Told(m, 0, status), "");
  EXPECT_EQ(status, 0);  // nothing told: the end is as it was

  m.Tell("no se pudo crear X.TXT");
  m.Tell("no se pudo crear X.TXT");  // every pass fails the same way
  m.Tell("font no encontrado");
  EXPECT_EQ(Told(m, 0, status), "borvante: no se pudo crear X.TXT\nborvante: font no encontrado\n");
  EXPECT_EQ(status, 1);
  Told(m, 255, status);
  EXPECT_EQ(status, 255);  // a break keeps its own code
}

}  // namespace
