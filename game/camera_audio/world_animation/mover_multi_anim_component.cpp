// Multi-clip movers: play events through the mover sync.
#include "camera_audio/world_animation/mover_multi_anim_component.h"

#include "camera_audio/world_animation/mover_manager_system.h"
#include "ui/scripting/mover_animation_sync.h"

// Lets a multi-clip mover hand its play events to the mover sync, which starts the clip later
// through setAnimationIndex. The sync is taken from the manager in initialise, joined in activate
// and left in deactivate. Without a sync, or when it answers 0, the base class handles the event.
KT_DEFINE_TYPE(MoverMultiAnimComponent, "MMAnim", &KtMultiAnimComponent::s_typeInfo);

KtErrorCode MoverMultiAnimComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtMultiAnimComponent::initialise(ctx, assets)) return code;
  objectId = ctx.id;
  sync = manager != nullptr ? manager->animationSync : nullptr;
  return 0;
}

KtErrorCode MoverMultiAnimComponent::activate() {
  if (sync != nullptr) (void)sync->add(this);  // no room: its network starts are not found, logged there
  return KtMultiAnimComponent::activate();
}

KtErrorCode MoverMultiAnimComponent::deactivate() {
  if (sync != nullptr) sync->remove(this);
  return KtMultiAnimComponent::deactivate();
}

KtErrorCode MoverMultiAnimComponent::onPlayEvent(uint32_t eventId, KtWorldObjectNode* sender) {
  // The subtraction is unsigned, so an id below kPlayEvent wraps to a huge value and becomes clip
  // 0, as does an offset of kEntries or more.
  const uint32_t clip = eventId - kPlayEvent < kEntries ? eventId - kPlayEvent : 0;
  if (sync != nullptr && sync->requestAnimation(objectId, clip) != 0) {
    networkValue = 1;
    return 0;
  }
  return KtMultiAnimComponent::onPlayEvent(eventId, sender);
}

void MoverMultiAnimComponent::setAnimationIndex(uint32_t clip) { playEntry(clip); }
