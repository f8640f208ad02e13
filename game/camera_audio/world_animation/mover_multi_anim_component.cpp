// Multi-clip movers: play events through the network scheduler.
#include "camera_audio/world_animation/mover_multi_anim_component.h"

#include "camera_audio/world_animation/mover_manager_system.h"
#include "camera_audio/world_animation/multi_anim_network_scheduler.h"
#include "network/net_message_send_policy.h"

KT_DEFINE_TYPE(MoverMultiAnimComponent, "MMAnim", &KtMultiAnimComponent::s_typeInfo);

KtErrorCode MoverMultiAnimComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtMultiAnimComponent::initialise(ctx, assets)) return code;
  objectId = ctx.id;
  scheduler = manager != nullptr ? &manager->multiAnimScheduler() : nullptr;
  return 0;
}

KtErrorCode MoverMultiAnimComponent::activate() {
  if (scheduler != nullptr) (void)scheduler->add(this);  // no room: its network starts are not found, logged there
  return KtMultiAnimComponent::activate();
}

KtErrorCode MoverMultiAnimComponent::deactivate() {
  if (scheduler != nullptr) scheduler->remove(this);
  return KtMultiAnimComponent::deactivate();
}

KtErrorCode MoverMultiAnimComponent::onPlayEvent(uint32_t eventId, KtWorldObjectNode* sender) {
  const uint32_t clip = eventId - kPlayEvent < kEntries ? eventId - kPlayEvent : 0;
  const float now = manager != nullptr ? manager->raceTime() : 0.0f;
  if (scheduler != nullptr && scheduler->schedule(objectId, clip, netGameRole(), now) != 0) {
    networkValue = 1;
    return 0;
  }
  return KtMultiAnimComponent::onPlayEvent(eventId, sender);
}

void MoverMultiAnimComponent::playAnimation(uint32_t clip) { playEntry(clip); }
