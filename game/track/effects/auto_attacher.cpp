// Auto-attachers: targets from "object01" to "object16", attached at their points once they exist.
#include "track/effects/auto_attacher.h"

#include "base/core/kt_string.h"
#include "track/effects/attachment_helper.h"
#include "track/effects/attachment_helper_system.h"
#include "world/kt_world_object_component.h"
#include "world/kt_world_object_module.h"
#include "world/kt_world_object_store.h"
#include "world/render/kt_render_property_reader.h"

// Reads the ids once and leaves the attaching to update, because the objects named here may not
// exist yet. Without an AttachmentHelper on the same parent the pointer stays null and update
// returns at once.
KtErrorCode AutoAttacher::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  attachmentHelper = static_cast<AttachmentHelper*>(KtGameObjectInstance::findComponent(parent, &AttachmentHelper::s_typeInfo));
  worldObjects = system != nullptr ? system->worldObjects : nullptr;
  targetCount = 0;
  for (uint32_t n = 1; n <= kMaxTargets; ++n) {
    char key[16];
    (void)KtString::format(key, sizeof(key), "object%02u", n);
    KtWorldObjectId id;
    // Key n fills slot n - 1 and that slot goes to the point with the same index, so a gap never
    // shifts later targets: with only "object01" and "object03" set, slots 0 and 2 are used and
    // targetCount is 2.
    if (!KtRenderPropertyReader::readObjectId(ctx.sources, key, id) || id.isZero()) continue;  // the slot stays empty
    targets[n - 1] = id;
    ++targetCount;
  }
  for (uint8_t& flag : attached) flag = 0;
  return 0;
}

KtErrorCode AutoAttacher::activate() {
  attachedCount = 0;
  return 0;
}

KtErrorCode AutoAttacher::destroy(KtGameObjectDefinitions& defs) {
  // Equal counts make update return early, so nothing more is attached after this.
  targetCount = attachedCount = 0;
  return KtGameComponent::destroy(defs);
}

KtErrorCode AutoAttacher::deactivate() {
  // A missing helper gives zero points, so the loop body can use attachmentHelper without its own
  // null check.
  const uint32_t points = attachmentHelper != nullptr ? attachmentHelper->getPointCount() : 0;
  for (uint32_t i = 0; i < points && i < kMaxTargets; ++i) {
    if (targets[i].isZero() || attached[i] == 0 || worldObjects == nullptr) continue;
    // Objects are looked up by id each time and no handle is kept between calls.
    KtWorldObjectHandle object = worldObjects->findById(targets[i]);
    if (object == nullptr) continue;
    (void)attachmentHelper->detachWorldObject(object);
    attached[i] = 0;
    --attachedCount;
  }
  return 0;
}

void AutoAttacher::update() {
  // Equal counts mean nothing is left to attach, which also covers an object without targets (0 ==
  // 0). A helper without a definition is tried again on the next call.
  if (attachmentHelper == nullptr || attachedCount == targetCount || attachmentHelper->getDefinition() == nullptr) return;
  const uint32_t points = attachmentHelper->getPointCount();
  for (uint32_t i = 0; i < points && i < kMaxTargets; ++i) {
    if (targets[i].isZero() || attached[i] != 0 || worldObjects == nullptr) continue;
    KtWorldObjectHandle object = worldObjects->findById(targets[i]);
    if (object == nullptr) continue;  // it waits until its object exists
    // The type check guards the cast below. The object's own transform is reset and its listeners
    // told before the attachment is made, so the attachment starts from the default matrix and not
    // from where the object stood.
    if (object->root != nullptr && KtObjectTypeInfo::isA(object->root->getType(), &KtWorldObjectComponent::s_typeInfo)) {
      auto* world = static_cast<KtWorldObjectComponent*>(object->root);
      world->transform = KtMatrix4{};
      world->notifyListeners();
    }
    // taken once even when the attachment fails (its line is in the log): no retry every frame
    (void)attachmentHelper->attachAtWorldObject(static_cast<int32_t>(i), object);
    attached[i] = 1;
    ++attachedCount;
  }
}
