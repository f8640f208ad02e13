// The multi-clip component with network agreement: in a networked race the host decides when a
// clip starts and every device starts it at the same race time; offline it plays at once.
#pragma once

#include "logic/animation/kt_anim_components.h"
#include "world/kt_component_init_context.h"

#include <cstdint>

class MoverManagerSystem;
class MultiAnimNetworkScheduler;

class MoverMultiAnimComponent : public KtMultiAnimComponent {
  KT_DECLARE_TYPE()

public:
  MoverMultiAnimComponent(KtAnimModule& module, MoverManagerSystem* manager, KtIAllocPool* pool)
      : KtMultiAnimComponent(module), manager(manager), pool(pool) {}

  // The base's, then the scheduler and the object's id.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  // A play event: scheduled over the network when networked, else played at once.
  KtErrorCode onPlayEvent(uint32_t eventId, KtWorldObjectNode* sender) override;
  // A scheduled start is due: the clip (indexes above 4 keep the current one) plays.
  void playAnimation(uint32_t clip);

  MoverManagerSystem* manager;
  KtIAllocPool* pool;
  MultiAnimNetworkScheduler* scheduler = nullptr;
  KtWorldObjectId objectId;
  uint32_t networkValue = 0;
};
