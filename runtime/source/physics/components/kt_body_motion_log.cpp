// The motion log of simulated bodies: a start above 0.5 m/s and a rest below 0.05 m/s.
#include "physics/components/kt_body_motion_log.h"

#include "base/core/kt_log.h"
#include "base/math/kt_matrix4.h"
#include "physics/kt_physics_object.h"

#include <cstdio>

// Logs when a named body starts to move and when it comes to rest, one line per change and not per
// call. m_resting carries the state between calls to note, and the name set here, cut to fit its
// buffer, prefixes each line.
void KtBodyMotionLog::setName(const char* name) { std::snprintf(m_name, sizeof(m_name), "%s", name != nullptr ? name : ""); }

void KtBodyMotionLog::note(KtPhysicsRigidBody* body, const KtMatrix4& transform) {
  KtVector4 v;
  body->getLinearVelocity(v);
  const float speedSquared = v.x * v.x + v.y * v.y + v.z * v.z;  // against 0.5 and 0.05 m/s
  const KtVector4& at = transform.col[3];
  // Speeds are compared squared, which saves the root. At 0.3 m/s the square is 0.09, between both
  // limits, so neither branch runs and a body hovering there does not flood the log.
  if (m_resting != 0 && speedSquared > 0.25f) {
    m_resting = 0;
    KtLog::output("%s: moving from (%.2f, %.2f, %.2f)\n", m_name, static_cast<double>(at.x), static_cast<double>(at.y),
                  static_cast<double>(at.z));
  } else if (m_resting == 0 && speedSquared < 0.0025f) {
    m_resting = 1;
    KtLog::output("%s: at rest at (%.2f, %.2f, %.2f)\n", m_name, static_cast<double>(at.x), static_cast<double>(at.y),
                  static_cast<double>(at.z));
  }
}
