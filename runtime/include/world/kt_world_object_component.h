// The root component of every world object: its placement matrix, published as "transform" on
// "update-thread", and the notification of the children that listen to it.
#pragma once

#include "base/math/kt_matrix4.h"
#include "world/kt_game_component.h"

class KtAttachmentHierarchy;

// Implemented by children that follow their object's placement, as a sub-object given out by
// getInterface for KtITransformListener::s_typeInfo.
class KtITransformListener {
public:
  static KtObjectTypeInfo s_typeInfo;
  virtual ~KtITransformListener() = default;
  virtual void onTransformChanged(const KtMatrix4& transform) = 0;
};

class KtWorldObjectComponent : public KtGameComponentHierarchy {
  KT_DECLARE_TYPE()

public:
  KtWorldObjectComponent() = default;

  // Children first; then "transform" from the sources (identity when absent).
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override;
  // Children first, then the transform as one "matrix4" value.
  KtErrorCode store(KtArchiveWriter& out) override;
  KtErrorCode restore(KtArchiveReader& in) override;
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) override;

  // Tells every direct child that listens the current transform.
  void notifyListeners();

  KtMatrix4 transform;
  int32_t attachmentIndex = -1;
  KtAttachmentHierarchy* attachSystem = nullptr;
};

// Makes world-object components carrying the module's attachment system (null: none).
class KtWorldObjectComponentFactory : public KtGameComponentFactory {
public:
  KtWorldObjectComponentFactory() : KtGameComponentFactory(KtWorldObjectComponent::s_typeInfo) {}
  KtGameComponent* createComponent() override;

  KtAttachmentHierarchy* attachSystem = nullptr;
};
