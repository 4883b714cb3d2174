// SPDX-License-Identifier: MIT
// BORVANTE.CFG: the three drawing characters, for the program and borvante-banner alike.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace borvante {

// The space, shadow and fill characters: the file's first three bytes as they are, 0x1A
// for each one past its end (or that cannot be read). Nothing when it cannot be opened.
std::optional<std::array<uint8_t, 3>> ReadCfg(const std::string& path);

}  // namespace borvante
