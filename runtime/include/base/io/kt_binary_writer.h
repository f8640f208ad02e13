// Writes fixed-width values to a stream in a chosen byte order (1 little-endian, else big).
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtStream;
struct KtMatrix4;
struct KtVector3;
struct KtVector4;

class KtBinaryWriter {
public:
  KtBinaryWriter(KtStream* stream, int32_t byteOrder) : stream(stream), byteOrder(byteOrder) {}

  // Each answers the stream's write result.
  [[nodiscard]] KtErrorCode writeUInt8(uint8_t value);
  [[nodiscard]] KtErrorCode writeInt8(int8_t value);
  [[nodiscard]] KtErrorCode writeUInt16(uint16_t value);
  [[nodiscard]] KtErrorCode writeInt16(int16_t value);
  [[nodiscard]] KtErrorCode writeUInt32(uint32_t value);
  [[nodiscard]] KtErrorCode writeInt32(int32_t value);
  [[nodiscard]] KtErrorCode writeFloat(float value);
  [[nodiscard]] KtErrorCode writeUInt64(uint64_t value);
  [[nodiscard]] KtErrorCode writeInt64(int64_t value);
  [[nodiscard]] KtErrorCode writeDouble(double value);
  [[nodiscard]] KtErrorCode writeVector3(const KtVector3& value);
  [[nodiscard]] KtErrorCode writeVector4(const KtVector4& value);
  [[nodiscard]] KtErrorCode writeMatrix4(const KtMatrix4& value);
  [[nodiscard]] KtErrorCode writeShortName(const void* name16);
  // The length without terminator as 4 bytes, then the text.
  [[nodiscard]] KtErrorCode writeString(const char* text);

  KtStream* stream;
  int32_t byteOrder;
};
