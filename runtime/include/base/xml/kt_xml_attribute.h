// An attribute's name and value, with the typed parsers shared by the pull reader's
// callers and the document's node getters. Parsers answer their code without reporting it.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

struct KtXmlAttribute {
  const char* name = nullptr;
  const char* value = nullptr;  // may be null

  // Exactly "true" or "false"; 86 otherwise.
  [[nodiscard]] KtErrorCode getBool(bool& out) const;
  // Decimal or "0x" hexadecimal; saturates at the maximum. A leading '-' is 86 (no negative
  // unsigned value exists), no digits 87, a character outside the base 86.
  [[nodiscard]] KtErrorCode getUInt32(uint32_t& out) const;
  [[nodiscard]] KtErrorCode getUInt64(uint64_t& out) const;
  // "0x" gives the 32-bit pattern; decimal saturates at +-2147483647.
  [[nodiscard]] KtErrorCode getInt32(int32_t& out) const;
  // A decimal number (white space around it allowed); no number 87, text after it 86, and the
  // out value is left alone on either.
  [[nodiscard]] KtErrorCode getFloat(float& out) const;
  [[nodiscard]] KtErrorCode getDouble(double& out) const;
  // KtString::parseSize: "64K", "1.5M", "0x100".
  [[nodiscard]] KtErrorCode getSize(uint32_t& out) const;
};
