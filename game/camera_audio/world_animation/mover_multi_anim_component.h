// The multi-clip component with network agreement: in a networked race the host decides when a
// clip starts and every device starts it at the same race time (the visual scripting system's
// mover sync); offline it plays at once.
#pragma once

#include "logic/animation/kt_anim_components.h"
#include "ui/scripting/mover_animation_target.h"
#include "world/kt_component_init_context.h"

#include <cstdint>

class MoverManagerSystem;
namespace game {
class MoverAnimationSync;
} // namespace game

class MoverMultiAnimComponent : public KtMultiAnimComponent, public game::MoverAnimationTarget {
  KT_DECLARE_TYPE()

public:
  MoverMultiAnimComponent(KtAnimModule& module, MoverManagerSystem* manager, KtIAllocPool* pool)
      : KtMultiAnimComponent(module), manager(manager), pool(pool) {}

  // The base's, then the mover sync and the object's id.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  // A play event: handed to the mover sync when networked, else played at once.
  KtErrorCode onPlayEvent(uint32_t eventId, KtWorldObjectNode* sender) override;
  // The sync's switch is due: the clip plays.
  void setAnimationIndex(uint32_t clip) override;
  const KtWorldObjectId& animationObjectId() const override { return objectId; }

  MoverManagerSystem* manager;
  KtIAllocPool* pool;
  game::MoverAnimationSync* sync = nullptr;
  KtWorldObjectId objectId;
  uint32_t networkValue = 0;
};
