// "Attachment": a world object's named attachment points, kept in a point set of the
// hierarchy's registry.
#pragma once

#include "base/math/kt_matrix4.h"
#include "world/kt_game_component.h"

class KtAttachmentPoint;
class KtAttachmentPointRegistry;
class KtGameObjectDefinitions;
class KtHierarchicalModelComponent;
class KtSkeletonPose;

class KtAttachmentComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit KtAttachmentComponent(KtAttachmentPointRegistry* registry) : m_registry(registry) {}
  ~KtAttachmentComponent() override;
  // Takes a point set from the registry.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;

  // Null when the set has no point of that 16-character name.
  KtAttachmentPoint* findPoint(const char* name) const;
  // Each answers 14 without a registry or set, 12 when the set cannot grow.
  [[nodiscard]] KtErrorCode addOffsetPoint(const char* name, const KtMatrix4& offset);
  // 14 when the skeleton has no such bone (the point is kept with bone -1).
  [[nodiscard]] KtErrorCode addBonePoint(const char* name, const KtSkeletonPose* pose, const char* boneName);
  // 14 when the model has no such node (kept with node -1).
  [[nodiscard]] KtErrorCode addNodePoint(const char* name, KtHierarchicalModelComponent* model, const char* nodeName);
  uint32_t getPointCount() const;
  // Null past the end.
  KtAttachmentPoint* getPoint(uint32_t index) const;

  // Registers the factory that gives components this registry.
  [[nodiscard]] static KtErrorCode registerFactory(KtGameObjectDefinitions& defs, KtIAllocPool* owner,
                                                   KtAttachmentPointRegistry* registry);
  static void unregisterFactory(KtGameObjectDefinitions& defs);

private:
  [[nodiscard]] KtErrorCode add(KtAttachmentPoint* point);
  KtAttachmentPointRegistry* m_registry;
  int32_t m_pointSet = -1;
};
