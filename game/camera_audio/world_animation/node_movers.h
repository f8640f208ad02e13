// The two movers that follow a path of nodes: the basic mover moves its object from its start
// through the nodes' transforms; the spinner keeps it in place and turns it about an axis
// through the nodes' angles.
#pragma once

#include "base/math/kt_vector4.h"
#include "camera_audio/world_animation/mover_base_class.h"

class KtIPoseContainer;

class BasicMoverComponent : public MoverBaseClass {
  KT_DECLARE_TYPE()

public:
  BasicMoverComponent(MoverManagerSystem* owner, KtIAllocPool* pool) : MoverBaseClass(owner, pool) {}
  void update(float raceTime) override;
  // Where the object stands at the current position: eased between the start or previous node
  // and the next node; on the last node at the end.
  void targetTransform(KtMatrix4& out) const;
  // No nodes, an animation and a static body: the body alone follows the animation.
  bool followsAnimation() const;
  // Where that body goes: start times the root of source's current pose (start without a pose).
  static void bodyTransform(KtMatrix4& out, const KtMatrix4& start, KtIPoseContainer* source);
};

class SpinnerMoverComponent : public MoverBaseClass {
  KT_DECLARE_TYPE()

public:
  SpinnerMoverComponent(MoverManagerSystem* owner, KtIAllocPool* pool) : MoverBaseClass(owner, pool) {}
  // The base's, then "AxisVector" (87 when missing) and "OffsetVector" (87 at once).
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  void update(float raceTime) override;
  // "AxisVector" and "OffsetVector" on the update thread.
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) override;
  // The spin angle in radians at the current position.
  float currentAngle() const;
  // The start rotation turned by angle about the axis in the object's own frame, standing at
  // the start position plus the turned offset.
  void transformAt(KtMatrix4& out, float angle) const;

  KtVector4 AxisVector;
  KtVector4 OffsetVector;
};
