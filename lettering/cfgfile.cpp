// SPDX-License-Identifier: MIT
#include "lettering/cfgfile.h"

#include "platform/files/textfile.h"

namespace borvante {

std::optional<std::array<uint8_t, 3>> ReadCfg(const std::string& path) {
  platform::TextFile cfg;
  cfg.Assign(path);
  if (!cfg.Reset()) return std::nullopt;
  std::array<uint8_t, 3> chars{};
  for (uint8_t& c : chars) c = cfg.ReadChar();  // 0x1A once the file has ended
  cfg.Close();
  return chars;
}

}  // namespace borvante
