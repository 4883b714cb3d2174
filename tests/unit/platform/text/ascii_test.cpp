// SPDX-License-Identifier: MIT
#include "platform/text/ascii.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Checks that UpCase, for strings and single bytes, leaves the neighbours of a-z and high bytes
// unchanged.
TEST(UpCaseTest, OnlyLettersAToZChange) {
  EXPECT_EQ(UpCase(std::string_view("`az{AZ@\xA4\x81")), "`AZ{AZ@\xA4\x81");
  EXPECT_EQ(UpCase(uint8_t{'q'}), 'Q');
}

}  // namespace
}  // namespace platform
