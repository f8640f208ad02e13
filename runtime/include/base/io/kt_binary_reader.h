// Reads fixed-width values from a stream in a chosen byte order (1 little-endian, else big).
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtDynamicString;
class KtStream;
struct KtMatrix4;
struct KtVector3;
struct KtVector4;

class KtBinaryReader {
public:
  explicit KtBinaryReader(KtStream* stream, int32_t byteOrder = 1) : stream(stream), byteOrder(byteOrder) {}

  // Each answers the stream's readExact result; out is valid only on 0.
  [[nodiscard]] KtErrorCode readUInt8(uint8_t& out);
  [[nodiscard]] KtErrorCode readInt8(int8_t& out);
  [[nodiscard]] KtErrorCode readUInt16(uint16_t& out);
  [[nodiscard]] KtErrorCode readInt16(int16_t& out);
  [[nodiscard]] KtErrorCode readUInt32(uint32_t& out);
  [[nodiscard]] KtErrorCode readInt32(int32_t& out);
  [[nodiscard]] KtErrorCode readFloat(float& out);
  [[nodiscard]] KtErrorCode readUInt64(uint64_t& out);
  [[nodiscard]] KtErrorCode readInt64(int64_t& out);
  [[nodiscard]] KtErrorCode readDouble(double& out);
  // x, y, z; the fourth lane keeps its value. Answers the last error of the three words.
  [[nodiscard]] KtErrorCode readVector3(KtVector3& out);
  [[nodiscard]] KtErrorCode readVector4(KtVector4& out);
  // Four columns, column 0 first; the error of the last column that failed.
  [[nodiscard]] KtErrorCode readMatrix4(KtMatrix4& out);
  // 16 raw bytes.
  [[nodiscard]] KtErrorCode readShortName(void* out16);
  // 4-byte length, then the text, terminated; 34 without reading the text when it does not fit.
  [[nodiscard]] KtErrorCode readString(char* buffer, uint32_t capacity);

  // 4-byte length and the bytes; the string is set to the text up to its first 0 byte. A
  // length beyond what a sized stream still holds is 84 before anything is allocated.
  [[nodiscard]] KtErrorCode readDynamicString(KtDynamicString& out);

  KtStream* stream;
  int32_t byteOrder;
};
