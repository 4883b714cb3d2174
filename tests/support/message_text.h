// SPDX-License-Identifier: MIT
// The texts the insertion tests work on: the real FidoNet messages kept in
// tests/fixtures/fidomsg, and a message's text with one piece replaced throughout.
#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testing_support {

// The bytes of tests/fixtures/fidomsg/`name`; a missing fixture fails the test that asks.
inline std::string FidoFixture(const std::string& name) {
  std::ifstream in(std::string(BORVANTE_SOURCE_DIR) + "/tests/fixtures/fidomsg/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// `s` with every `from` replaced by `to`, left to right.
inline std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out += s[i++];
    }
  }
  return out;
}

}  // namespace testing_support
