// Clip movers: the clip's playback under the animation module and the body that follows it.
#include "camera_audio/world_animation/animation_mover_component.h"

#include "base/core/kt_log.h"
#include "camera_audio/world_animation/mover_base_component.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "logic/animation/kt_anim_assets.h"
#include "logic/animation/kt_anim_module.h"
#include "physics/components/kt_static_physics_component.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "storage/asset/kt_dst_asset.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_render_property_reader.h"

KT_DEFINE_TYPE(AnimationMoverComponent, "MoverAnimation", &MoverBaseClass::s_typeInfo);

AnimationMoverComponent::AnimationMoverComponent(MoverManagerSystem* owner, KtIAllocPool* pool)
    : MoverBaseClass(owner, pool), animContext(owner != nullptr ? owner->animModule : nullptr), player(this->pool) {}

AnimationMoverComponent::~AnimationMoverComponent() {
  if (clipAsset != nullptr) (void)clipAsset->release();  // the section queue destroys what reaches 0
}

KtErrorCode AnimationMoverComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  KtErrorCode result = MoverBaseClass::initialise(ctx, assets);
  if (result != 0 && result != KtErr::kBadNumber) return result;
  nodesComplete = 1;  // no nodes: the clip is the path
  poseSource = model;
  if (!KtRenderPropertyReader::readU64(ctx.sources, "Animation", Animation))
    return KT_FAIL(KtErr::kBadNumber, "MoverAnimation %s: no Animation (nothing to play)", getName());
  KtDSTAsset* asset = Animation != 0 ? assets.findAsset(KtAssetGuid::fromU64(Animation)) : nullptr;
  if (asset == nullptr || !KtObjectTypeInfo::isA(asset->getType(), &KtAnimClipAsset::s_typeInfo))
    return KT_FAIL(KtErr::kNotFound, "MoverAnimation %s: %016llx names no clip", getName(), static_cast<unsigned long long>(Animation));
  asset->addRef();
  clipAsset = asset;
  clip = &static_cast<KtAnimClipAsset*>(asset)->clip;
  float start = 0.0f, end = 0.0f;
  clip->getTimeRange(start, end);
  KtAnimTimeline& t = player.timeline;
  t.setDuration(end - start);
  t.setClipLength(end - start);
  t.setClipStart(start);
  playing = settings != nullptr ? settings->running : 0;
  applyLoopBehaviour();
  // "AnimTrigger" keeps the trigger set: the clip waits at its start for the race's first update,
  // which sets it to the race time. Played from its load it would be out of step between peers
  // (and runs) whose loading took a different number of frames.
  t.playing = false;
  if (KtErrorCode code = player.build(*clip, 0)) return code;
  return result;
}

KtErrorCode AnimationMoverComponent::destroy(KtGameObjectDefinitions& defs) {
  if (clipAsset != nullptr) (void)clipAsset->release();
  clipAsset = nullptr;
  clip = nullptr;
  return MoverBaseClass::destroy(defs);
}

KtErrorCode AnimationMoverComponent::activate() {
  if (KtErrorCode code = MoverBaseClass::activate()) return code;
  nodesComplete = 1;
  if (clip == nullptr) return 0;
  player.attach(poseSource, false, nullptr, getName());
  if (animContext != nullptr && !m_registered) m_registered = animContext->getPlayerList().add(&player.player) == 0;
  if (m_registered && isRunning())  // "AnimTrigger"
    KtLog::outputArgs("GAME", "MoverAnimation %s: clip waits for the race (%.2f s, %s)\n", getName(), player.timeline.clipLength,
                      looping != 0 ? "looping" : "once");
  return 0;
}

KtErrorCode AnimationMoverComponent::deactivate() {
  if (m_registered && animContext != nullptr) (void)animContext->getPlayerList().remove(&player.player);  // registered, so present
  m_registered = false;
  player.detach();
  return MoverBaseClass::deactivate();
}

void AnimationMoverComponent::applyLoopBehaviour() {
  const int32_t loop = settings != nullptr ? settings->getLoopBehaviour() : MoverBaseComponent::kReset;
  const bool once = loop == MoverBaseComponent::kReset || loop == MoverBaseComponent::kStop;
  playOnce = once ? 1u : 0u;
  looping = once ? 0 : 1;
  player.timeline.loopCount = once ? 1u : 0u;
  player.timeline.hold = !once;  // a clip played once stops at its end
}

void AnimationMoverComponent::poseTransform(KtMatrix4& out) const {
  out = settings != nullptr ? settings->startTransform : KtMatrix4{};
  const KtSkeletonInstance* skeleton = poseSource != nullptr ? poseSource->getPose() : nullptr;
  if (skeleton == nullptr) return;
  for (uint32_t b = 0; b < skeleton->getBoneCount(); ++b) {
    KtMatrix4 next;
    KtMatrix4::multiply(next, out, skeleton->getLocalMatrices()[b]);
    out = next;
  }
}

void AnimationMoverComponent::update(float raceTime) {
  if (staticPhysics != nullptr) {
    KtMatrix4 body;
    poseTransform(body);
    staticPhysics->moveTo(body);
  }
  if (settings == nullptr || clip == nullptr) return;
  KtAnimTimeline& t = player.timeline;
  playing = t.playing ? 1 : 0;
  // a played-out "reset" clip waits at its start for the next trigger
  if (playing == 0 && t.clipLength - (t.clipTime - t.clipStart) <= 0.0f && settings->getLoopBehaviour() == MoverBaseComponent::kReset)
    t.setElapsed(0.0f);
  if (settings->running == 0) {
    if (!(scheduledStart > 0.0f && raceTime >= scheduledStart)) return;
    lastTime = scheduledStart;
    settings->running = 1;
    scheduledStart = 0.0f;
  }
  // Triggered since its load: the clip begins at 0 on the race's first update, so its phase is
  // counted in the same steps on every run (the race time's float rounding depends on how long
  // loading took).
  if (lastTime == 0.0f) lastTime = raceTime;
  t.setElapsed(raceTime - lastTime);  // a start in the past catches up
  playing = 1;
  t.playing = true;
  applyLoopBehaviour();
  settings->running = 0;
  KtLog::outputArgs("GAME", "MoverAnimation %s: clip starts at %.2f (%.2f in)\n", getName(), lastTime, raceTime - lastTime);
}
