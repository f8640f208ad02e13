// The network state of one simulated body, shared by the components that own one: tag 1, the
// simulated byte, the transform and, when simulated, the angular and linear velocity.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

class KtBitStream;
class KtPhysicsRigidBody;

class KtPhysicsBodyRecord {
public:
  // 5 (logged under owner) when a write does not fit; what was meant to be written counts as
  // written either way.
  [[nodiscard]] KtErrorCode serialise(KtPhysicsRigidBody* body, KtBitStream& writer, const char* owner);
  // 5 for a short record, another tag, or a value that is not finite: the body is untouched.
  [[nodiscard]] KtErrorCode deserialise(KtPhysicsRigidBody* body, KtBitStream& reader, const char* owner);
  // True when the body moved away from what was last written, since the last step's report.
  bool hasChanged(KtPhysicsRigidBody* body);
  // The owner teleported the body to transform: it counts as written.
  void markWritten(const KtMatrix4& transform);
  // A step moved the body.
  void noteMoved() { m_moved = 1; }

private:
  uint8_t m_changed = 0;
  uint8_t m_moved = 0;
  uint8_t m_writtenSimulated = 0;
  KtMatrix4 m_written;
};
