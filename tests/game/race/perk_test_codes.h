// The perk data's codes as the perk tests write them into their data files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace perk_test {
inline std::string hex(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", code);
  return text;
}
} // namespace perk_test
