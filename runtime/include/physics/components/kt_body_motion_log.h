// The log's view of a simulated body: one line when it starts moving and one where it comes to
// rest, never a line a step.
#pragma once

#include <cstdint>

class KtMatrix4;
class KtPhysicsRigidBody;

class KtBodyMotionLog {
public:
  // The object named in the lines (cut to fit).
  void setName(const char* name);
  // After a step of body, whose transform is transform.
  void note(KtPhysicsRigidBody* body, const KtMatrix4& transform);

private:
  char m_name[32] = {};
  uint8_t m_resting = 1;  // below the log's speeds: the next fall and rest are logged once each
};
