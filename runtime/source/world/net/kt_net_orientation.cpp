// The 32-bit rotation word of network records.
#include "world/net/kt_net_orientation.h"

#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_writer.h"
#include "base/math/kt_quaternion.h"

#include <cmath>

namespace {
// Packs a rotation into 32 bits by leaving out its largest component, and rebuilds it on reading.
// pack puts the index of the left-out component in bits 0 and 1 and the other three, ten bits
// apiece, above it; unpack recovers the missing one from the unit length. write and read put a tag
// ahead of that word, so tag and layout must change on both sides together.
constexpr uint32_t kOrientationTag = 7;
constexpr float kScale = 511.0f;

// Truncates toward zero and keeps ten bits of two's complement: -0.5 gives -255, stored as 769,
// and fromField turns that back into 769 - 1024 = -255, about -0.499.
uint32_t toField(float value) { return static_cast<uint32_t>(static_cast<int32_t>(value * kScale)) & 0x3FFu; }

float fromField(uint32_t field) {
  const int32_t signedValue = (field & 0x200u) != 0 ? static_cast<int32_t>(field) - 0x400 : static_cast<int32_t>(field);
  return static_cast<float>(signedValue) / kScale;
}
} // namespace

uint32_t KtNetOrientation::pack(const KtQuaternion& q) {
  float values[4] = {q.x, q.y, q.z, q.w};
  uint32_t largest = 0;
  for (uint32_t i = 1; i < 4; ++i)
    if (std::fabs(values[i]) > std::fabs(values[largest])) largest = i;  // ties keep the earlier
  // q and -q are the same rotation; flipping makes the left-out component positive, which is the
  // root unpack takes.
  if (values[largest] < 0.0f)
    for (float& v : values) v = -v;
  uint32_t word = largest;
  uint32_t shift = 2;
  for (uint32_t i = 0; i < 4; ++i) {
    if (i == largest) continue;
    word |= toField(values[i]) << shift;
    shift += 10;
  }
  return word;
}

KtQuaternion KtNetOrientation::unpack(uint32_t word) {
  const uint32_t largest = word & 3u;
  float values[4] = {};
  float sumOfSquares = 0.0f;
  uint32_t shift = 2;
  for (uint32_t i = 0; i < 4; ++i) {
    if (i == largest) continue;
    values[i] = fromField((word >> shift) & 0x3FFu);
    sumOfSquares += values[i] * values[i];
    shift += 10;
  }
  // Three fields can hold squares that sum past 1; the clamp then gives 0 instead of NaN.
  values[largest] = std::sqrt(std::fmax(0.0f, 1.0f - sumOfSquares));
  KtQuaternion q;
  q.x = values[0];
  q.y = values[1];
  q.z = values[2];
  q.w = values[3];
  return q;
}

bool KtNetOrientation::write(KtBitStream& writer, const KtQuaternion& q) {
  const uint32_t word = pack(q);
  return KtBitWriter::writeTag(writer, kOrientationTag) && KtBitWriter::writeBits(writer, &word, 32);
}

bool KtNetOrientation::read(KtBitStream& reader, KtQuaternion& out) {
  uint32_t word = 0;
  if (!KtBitReader::expectTag(reader, kOrientationTag) || !KtBitReader::readBits(reader, &word, 32)) {
    out = KtQuaternion{0.0f, 0.0f, 0.0f, 0.0f};
    return false;
  }
  out = unpack(word);
  return true;
}
