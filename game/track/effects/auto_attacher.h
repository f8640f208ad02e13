// Attaches up to sixteen named world objects ("object01" ... "object16") to its object's points
// automatically, each once per activation as soon as it exists; deactivation detaches them.
#pragma once

#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"

#include <cstdint>

class AttachmentHelper;
class AttachmentHelperSystem;
class KtWorldObjectModule;

class AutoAttacher : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxTargets = 16;

  explicit AutoAttacher(AttachmentHelperSystem* owner) : system(owner) {}
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // Target i goes to point i once its object exists; slots past the definition's points wait forever.
  void update();

  uint32_t targetCount = 0;
  KtWorldObjectId targets[kMaxTargets];
  uint32_t attachedCount = 0;
  uint8_t attached[kMaxTargets] = {};
  AttachmentHelper* attachmentHelper = nullptr;
  AttachmentHelperSystem* system;
  KtWorldObjectModule* worldObjects = nullptr;
};
