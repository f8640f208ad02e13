// Stand-in for the animation layer's animation component ("Morpheme"): an animation instance
// with a skeleton of named bones and one pose record per bone. The animation layer replaces it.
#pragma once

#include "base/math/kt_quaternion.h"
#include "base/math/kt_vector4.h"
#include "world/kt_game_component.h"
#include "world/render/standin/kt_skeleton_instance.h"

struct KtBonePose {
  KtVector4 translation;
  KtQuaternion rotation;
  KtVector4 scale{1.0f, 1.0f, 1.0f, 0.0f};
};

struct KtAnimationInstance {
  explicit KtAnimationInstance(KtIAllocPool* pool) : skeleton(pool) {}
  KtSkeletonInstance skeleton;
  KtBonePose pose[64];  // one per bone, the first getBoneCount() used
};

class KtMorphemeComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  // The null variant has no instance.
  explicit KtMorphemeComponent(KtAnimationInstance* instance) : m_instance(instance) {}
  virtual KtAnimationInstance* getAnimationInstance() { return m_instance; }

private:
  KtAnimationInstance* m_instance;
};
