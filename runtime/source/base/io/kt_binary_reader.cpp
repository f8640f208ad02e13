// Fixed-width reads; big-endian values are byte-swapped after the read.
#include "base/io/kt_binary_reader.h"

#include "base/core/kt_dynamic_string.h"
#include "base/io/kt_stream.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector3.h"
#include "base/math/kt_vector4.h"

#include <cstring>

namespace {
// Reads into a local byte array first, so out keeps its old value when the stream fails. A
// byteOrder of 1 means the bytes are taken as they come; other values reverse them.
template <typename T>
[[nodiscard]] KtErrorCode readSwapped(KtStream* stream, int32_t byteOrder, T& out) {
  uint8_t bytes[sizeof(T)];
  KtErrorCode code = stream->readExact(bytes, sizeof(T));
  if (code != KtErr::kOk) return code;
  if (byteOrder != 1) {
    // Swaps from both ends towards the middle: 12 34 56 78 becomes 78 56 34 12, which a
    // little-endian machine loads as 0x12345678.
    for (size_t i = 0; i < sizeof(T) / 2; ++i) {
      uint8_t t = bytes[i];
      bytes[i] = bytes[sizeof(T) - 1 - i];
      bytes[sizeof(T) - 1 - i] = t;
    }
  }
  // The copy avoids the alignment and aliasing trouble of casting the byte array to T.
  memcpy(&out, bytes, sizeof(T));
  return KtErr::kOk;
}
} // namespace

KtErrorCode KtBinaryReader::readUInt8(uint8_t& out) { return stream->readExact(&out, 1); }
KtErrorCode KtBinaryReader::readInt8(int8_t& out) { return stream->readExact(&out, 1); }
KtErrorCode KtBinaryReader::readUInt16(uint16_t& out) { return readSwapped(stream, byteOrder, out); }
KtErrorCode KtBinaryReader::readInt16(int16_t& out) { return readSwapped(stream, byteOrder, out); }
KtErrorCode KtBinaryReader::readUInt32(uint32_t& out) { return readSwapped(stream, byteOrder, out); }
KtErrorCode KtBinaryReader::readInt32(int32_t& out) { return readSwapped(stream, byteOrder, out); }
KtErrorCode KtBinaryReader::readFloat(float& out) { return readSwapped(stream, byteOrder, out); }
KtErrorCode KtBinaryReader::readUInt64(uint64_t& out) { return readSwapped(stream, byteOrder, out); }
KtErrorCode KtBinaryReader::readInt64(int64_t& out) { return readSwapped(stream, byteOrder, out); }
KtErrorCode KtBinaryReader::readDouble(double& out) { return readSwapped(stream, byteOrder, out); }
// The sixteen bytes are taken as they are, whatever the byte order; out16 must have room for all
// of them.
KtErrorCode KtBinaryReader::readShortName(void* out16) { return stream->readExact(out16, 16); }

// Reads a 32-bit length and then that many characters, and adds the terminator itself. The
// capacity includes the terminator, so 8 accepts a length of 7. When the length is refused, its
// four bytes have already been consumed and the text has not.
KtErrorCode KtBinaryReader::readString(char* buffer, uint32_t capacity) {
  uint32_t length = 0;
  KtErrorCode code = readUInt32(length);
  if (code != KtErr::kOk) return code;
  // Compared in 64 bits so a length of 0xFFFFFFFF cannot wrap past the check.
  if (static_cast<uint64_t>(length) + 1 > capacity) return KtError::setLast(KtErr::kOutOfRange);
  code = stream->readExact(buffer, length);
  if (code != KtErr::kOk) return code;
  buffer[length] = 0;
  return KtErr::kOk;
}

namespace {
// Reads count floats; every word is attempted and the last error reported while reading wins.
[[nodiscard]] KtErrorCode readFloats(KtBinaryReader& reader, float* const* targets, int count) {
  KtErrorScope scope;
  // the scope gathers the failure
  for (int i = 0; i < count; ++i) (void)reader.readFloat(*targets[i]);
  return scope.code;
}
} // namespace

KtErrorCode KtBinaryReader::readVector3(KtVector3& out) {
  // Naming the members one by one keeps the read order independent of how the type is laid out or
  // padded.
  float* targets[] = {&out.x, &out.y, &out.z};
  return readFloats(*this, targets, 3);
}

KtErrorCode KtBinaryReader::readVector4(KtVector4& out) {
  float* targets[] = {&out.x, &out.y, &out.z, &out.w};
  return readFloats(*this, targets, 4);
}

// The matrix is stored column after column. A failed column does not stop the loop, and the code
// of the last failing one is returned, so after an error the matrix may be partly filled.
KtErrorCode KtBinaryReader::readMatrix4(KtMatrix4& out) {
  KtErrorCode result = KtErr::kOk;
  for (KtVector4& column : out.col) {
    KtErrorCode code = readVector4(column);
    if (code != KtErr::kOk) result = code;
  }
  return result;
}

// Reads the same length-prefixed form as readString, but sizes the string to fit.
KtErrorCode KtBinaryReader::readDynamicString(KtDynamicString& out) {
  uint32_t length = 0;
  KtErrorCode code = readUInt32(length);
  if (code != KtErr::kOk) return code;
  uint64_t size = stream->getSize();
  // A bad length is caught before memory is reserved for it: at position 40 of 100 bytes, 61 is
  // refused and 60 passes. A size of 0 counts as unknown, as KtFile reports while writing, and
  // skips the check.
  if (size != 0 && stream->isSeekable() && length > size - stream->tell()) return KtError::setLast(KtErr::kOverflow);
  // With this length, length + 1 below would wrap to 0 and reserve no room.
  if (length == 0xFFFFFFFFu) return KtError::setLast(KtErr::kOutOfRange);
  // Read straight into the string's own buffer: no temporary, and nothing on the stack.
  code = out.reserve(length + 1);
  if (code != KtErr::kOk) return code;
  code = stream->readExact(out.data(), length);
  // After a failed read the terminator goes to the front, so the string reads as empty instead of
  // showing partial data.
  out.data()[code == KtErr::kOk ? length : 0] = 0;
  return code;
}
