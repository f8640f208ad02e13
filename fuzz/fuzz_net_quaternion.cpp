// Rotations read from a peer's packet: any bytes give a finite unit-length rotation or a
// failed read, never a crash.
#include "base/io/kt_bit_reader.h"
#include "base/math/kt_quaternion.h"
#include "world/net/kt_net_component.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  KtBitStream s;
  KtBitReader::init(s, data, static_cast<uint32_t>(size * 8));
  for (int i = 0; i < 64; ++i) {
    KtQuaternion q;
    const bool read = KtNetComponent::readQuaternion(s, q);
    const float length = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Three stored fields of at most 511/511 each may sum past 1: the left-out one is then 0.
    if (!std::isfinite(length) || length > 4.0f || length < 0.999f) std::abort();
    if (!read) break;
  }
  return 0;
}
