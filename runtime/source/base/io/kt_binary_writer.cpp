// Fixed-width writes; big-endian values are byte-swapped before the write.
#include "base/io/kt_binary_writer.h"

#include "base/core/kt_string.h"
#include "base/io/kt_stream.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector3.h"
#include "base/math/kt_vector4.h"

#include <cstring>

namespace {
// The value is taken by copy, so swapping leaves the caller's variable alone. All its bytes go out
// in a single write, and a byteOrder of 1 means no swap, as in the reader.
template <typename T>
[[nodiscard]] KtErrorCode writeSwapped(KtStream* stream, int32_t byteOrder, T value) {
  uint8_t bytes[sizeof(T)];
  memcpy(bytes, &value, sizeof(T));
  if (byteOrder != 1) {
    // On a little-endian machine 0x12345678 lies in memory as 78 56 34 12; after the swap it is
    // written as 12 34 56 78.
    for (size_t i = 0; i < sizeof(T) / 2; ++i) {
      uint8_t t = bytes[i];
      bytes[i] = bytes[sizeof(T) - 1 - i];
      bytes[sizeof(T) - 1 - i] = t;
    }
  }
  return stream->write(bytes, sizeof(T));
}
} // namespace

KtErrorCode KtBinaryWriter::writeUInt8(uint8_t value) { return stream->write(&value, 1); }
KtErrorCode KtBinaryWriter::writeInt8(int8_t value) { return stream->write(&value, 1); }
KtErrorCode KtBinaryWriter::writeUInt16(uint16_t value) { return writeSwapped(stream, byteOrder, value); }
KtErrorCode KtBinaryWriter::writeInt16(int16_t value) { return writeSwapped(stream, byteOrder, value); }
KtErrorCode KtBinaryWriter::writeUInt32(uint32_t value) { return writeSwapped(stream, byteOrder, value); }
KtErrorCode KtBinaryWriter::writeInt32(int32_t value) { return writeSwapped(stream, byteOrder, value); }
KtErrorCode KtBinaryWriter::writeFloat(float value) { return writeSwapped(stream, byteOrder, value); }
KtErrorCode KtBinaryWriter::writeUInt64(uint64_t value) { return writeSwapped(stream, byteOrder, value); }
KtErrorCode KtBinaryWriter::writeInt64(int64_t value) { return writeSwapped(stream, byteOrder, value); }
KtErrorCode KtBinaryWriter::writeDouble(double value) { return writeSwapped(stream, byteOrder, value); }
// Sixteen bytes are written unchanged in either byte order, matching readShortName.
KtErrorCode KtBinaryWriter::writeShortName(const void* name16) { return stream->write(name16, 16); }

// Writes a 32-bit length and the characters without a terminator: "abc" takes seven bytes, a 3 and
// three letters. If the second write fails, the length is already in the stream.
KtErrorCode KtBinaryWriter::writeString(const char* text) {
  uint32_t length = static_cast<uint32_t>(KtString::length(text));
  KtErrorCode code = writeUInt32(length);
  if (code != KtErr::kOk) return code;
  return stream->write(text, length);
}

namespace {
// Goes through writeFloat so that the byte order applies to each number. The loop continues after
// a failure, so the result has to be checked to know whether all the values were written.
[[nodiscard]] KtErrorCode writeFloats(KtBinaryWriter& writer, const float* values, int count) {
  KtErrorScope scope;
  // the scope gathers the first failure
  for (int i = 0; i < count; ++i) (void)writer.writeFloat(values[i]);
  return scope.code;
}
} // namespace

KtErrorCode KtBinaryWriter::writeVector3(const KtVector3& value) {
  // Copying the members into an array fixes their order in the stream, whatever the layout of the
  // vector type.
  const float values[] = {value.x, value.y, value.z};
  return writeFloats(*this, values, 3);
}

KtErrorCode KtBinaryWriter::writeVector4(const KtVector4& value) {
  const float values[] = {value.x, value.y, value.z, value.w};
  return writeFloats(*this, values, 4);
}

// Writes column after column, the order readMatrix4 expects. Later columns are still attempted
// after a failure, and the last failing column's code is returned.
KtErrorCode KtBinaryWriter::writeMatrix4(const KtMatrix4& value) {
  KtErrorCode result = KtErr::kOk;
  for (const KtVector4& column : value.col) {
    KtErrorCode code = writeVector4(column);
    if (code != KtErr::kOk) result = code;
  }
  return result;
}
