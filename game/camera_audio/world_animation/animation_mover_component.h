// A mover whose motion is an authored clip: the clip plays on the object's model and the
// object's static body follows the animated pose, so karts collide with the moving geometry.
// The mover's trigger is a one-shot that (re)starts the clip at the race time it was given.
#pragma once

#include "camera_audio/world_animation/mover_base_class.h"
#include "logic/animation/kt_anim_components.h"

#include <cstdint>

class KtAnimModule;
class KtDSTAsset;
class KtIPoseContainer;

class AnimationMoverComponent : public MoverBaseClass {
  KT_DECLARE_TYPE()

public:
  AnimationMoverComponent(MoverManagerSystem* owner, KtIAllocPool* pool);
  ~AnimationMoverComponent() override;

  // The base's, then "Animation" (87 when missing, no clip), the clip's range and playback mode.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // Binds the model's skeleton and registers the player with the animation module.
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  // The body follows the pose; a triggered start sets the clip to race time - start.
  void update(float raceTime) override;

  // "reset"/"stop": once; "loop"/"ping pong": looping (there is no back-and-forth playback).
  void applyLoopBehaviour();
  KtAnimTimeline& timeline() { return player.timeline; }
  // The body's transform the pose gives: the start transform times each bone's local transform.
  void poseTransform(KtMatrix4& out) const;

  KtAnimModule* animContext = nullptr;
  KtMultiAnimEntry player;
  uint64_t Animation = 0;
  KtDSTAsset* clipAsset = nullptr;
  const KtAnimClip* clip = nullptr;
  uint32_t playOnce = 1;
  uint8_t looping = 0;
  uint8_t playing = 0;
  KtIPoseContainer* poseSource = nullptr;  // the pose the clip writes and the body follows: the model's

private:
  bool m_registered = false;
};
