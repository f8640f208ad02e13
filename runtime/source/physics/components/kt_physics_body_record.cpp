// Writing and reading a body's network record through the engine's bit streams.
#include "physics/components/kt_physics_body_record.h"

#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_writer.h"
#include "physics/kt_physics_object.h"

#include <cmath>
#include <cstring>

namespace {
// Leads each record on both sides, so a record of another kind is turned away before the body is
// touched.
constexpr uint32_t kRecordTag = 1;

// Reads consecutive floats from the first one on; a matrix passes as 16, its four columns of four.
bool finite(const float* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}
} // namespace

KtErrorCode KtPhysicsBodyRecord::serialise(KtPhysicsRigidBody* body, KtBitStream& writer, const char* owner) {
  KT_FAIL_IF(body == nullptr, KtErr::kIoError, "%s: no body to write", owner);
  // The flag takes a full byte, and the reader takes any nonzero value as simulated.
  const uint8_t simulated = body->isSimulated() ? 255 : 0;
  KtMatrix4 transform;
  body->getTransform(transform);
  // Each later write stands before "&& ok", so it runs even after a failure while ok remembers the
  // failure. After the tag come 520 bits for a body at rest from simulation, or 776 with both
  // velocities.
  bool ok = KtBitWriter::writeTag(writer, kRecordTag);
  ok = KtBitWriter::writeBits(writer, &simulated, 8) && ok;
  ok = KtBitWriter::writeBits(writer, &transform, 512) && ok;
  if (simulated != 0) {
    KtVector4 angular;
    KtVector4 linear;
    body->getAngularVelocity(angular);
    body->getLinearVelocity(linear);
    ok = KtBitWriter::writeBits(writer, &angular, 128) && ok;
    ok = KtBitWriter::writeBits(writer, &linear, 128) && ok;
  }
  // what was meant to be written counts as written, whether or not it fitted
  m_changed = 0;
  // This snapshot is what hasChanged compares against.
  m_written = transform;
  m_writtenSimulated = simulated != 0 ? 1 : 0;
  KT_FAIL_IF(!ok, KtErr::kIoError, "%s: body record does not fit", owner);
  return 0;
}

KtErrorCode KtPhysicsBodyRecord::deserialise(KtPhysicsRigidBody* body, KtBitStream& reader, const char* owner) {
  KT_FAIL_IF(body == nullptr, KtErr::kIoError, "%s: no body to read into", owner);
  uint8_t simulated = 0;
  KtMatrix4 transform;
  KtVector4 angular;
  KtVector4 linear;
  // Unlike the writes, the reads stop at the first failure. The velocities follow only when the
  // flag says so, matching the order in serialise.
  bool ok = KtBitReader::expectTag(reader, kRecordTag) && KtBitReader::readBits(reader, &simulated, 8) &&
            KtBitReader::readBits(reader, &transform, 512);
  if (ok && simulated != 0)
    ok = KtBitReader::readBits(reader, &angular, 128) && KtBitReader::readBits(reader, &linear, 128);
  KT_FAIL_IF(!ok, KtErr::kIoError, "%s: body record short or of another kind", owner);
  // a peer's record is outside data: a non-finite value would poison the simulation
  KT_FAIL_IF(!finite(&transform.col[0].x, 16) || (simulated != 0 && (!finite(&angular.x, 4) || !finite(&linear.x, 4))),
             KtErr::kIoError, "%s: body record with a value that is not finite", owner);
  // Reached only after the full record has been read and checked, so a bad record leaves the body
  // as it was.
  body->setTransform(transform, simulated != 0 ? 1 : 0);
  if (simulated != 0) {
    body->setAngularVelocity(angular);
    body->setLinearVelocity(linear);
  }
  return 0;
}

bool KtPhysicsBodyRecord::hasChanged(KtPhysicsRigidBody* body) {
  // The comparison runs once per reported move; without one, or with a null body, the previous
  // answer is returned again.
  if (m_moved != 0 && body != nullptr) {
    m_moved = 0;
    m_changed = 0;
    KtMatrix4 transform;
    body->getTransform(transform);
    const uint8_t simulated = body->isSimulated() ? 1 : 0;
    // The comparison is bytewise with no tolerance: the smallest drift counts as a change, and so
    // does 0.0 turning into -0.0.
    if (std::memcmp(&transform, &m_written, sizeof(transform)) != 0 || simulated != m_writtenSimulated) m_changed = 1;
  }
  return m_changed != 0;
}

// Takes the given transform as already written, with the simulated flag set. Clearing m_moved as
// well holds back the next comparison until the body is reported as moved again.
void KtPhysicsBodyRecord::markWritten(const KtMatrix4& transform) {
  m_changed = 0;
  m_moved = 0;
  m_written = transform;
  m_writtenSimulated = 1;
}
