// Named attachment points of one world object and the parenting of other objects to them
// through the engine's attachment hierarchy. As a component ("AttachmentHelper") it creates the
// object's points from the game-value definition its "CollectionName" names and follows that
// definition's offsets live; held by value (the kart's effects) it reads the points the object's
// attachment component already has.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_module.h"

#include <cstdint>

class AttachmentHelperSystem;
class KtAttachmentComponent;
class KtAttachmentHierarchy;
class KtAttachmentPoint;
class KtGameComponentHierarchy;
class KtWorldObjectComponent;
struct AttachmentDefinition;

class AttachmentHelper : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  // The owner's root must carry a KtAttachmentComponent for it to have points.
  AttachmentHelper(KtAttachmentHierarchy* hierarchy, KtGameComponentHierarchy* ownerRoot);
  AttachmentHelper(KtAttachmentHierarchy* hierarchy, KtWorldObjectHandle owner);
  // Made by the system's factory: the object it sits on is its owner.
  AttachmentHelper(AttachmentHelperSystem* owner, KtIAllocPool* pool);
  ~AttachmentHelper() override;
  // Points the value-held helper at another object.
  void bind(KtAttachmentHierarchy* hierarchy, KtGameComponentHierarchy* ownerRoot);

  // "CollectionName": the definition's points are created in the object's attachment component
  // (87 without the property; a name matching no definition leaves the helper without points).
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // Each point whose "at_offset" changed since the last call takes the new offset.
  void refreshOffsets();

  // Index of the point of that name ignoring case, -1 when absent.
  int32_t findPointIndex(const char* name) const;
  // 0 without points.
  uint32_t getPointCount() const;
  // The point's offset from its object (for bone and node points the offset after the bone or
  // node); null when the index is out of range.
  const KtMatrix4* getPointOffset(int32_t index) const;
  // Parents object to point index; 2 (logged) when the index is outside the points, 14 without
  // a hierarchy.
  [[nodiscard]] KtErrorCode attachAt(int32_t index, KtWorldObjectComponent* object);
  [[nodiscard]] KtErrorCode attachAtWorldObject(int32_t index, KtWorldObjectHandle object);
  [[nodiscard]] KtErrorCode attachByName(const char* name, KtWorldObjectHandle object);
  // 1 when the object is not attached.
  [[nodiscard]] KtErrorCode detach(KtWorldObjectComponent* object);
  [[nodiscard]] KtErrorCode detachWorldObject(KtWorldObjectHandle object);
  // The names the effects use.
  [[nodiscard]] KtErrorCode attachToPoint(int32_t index, KtWorldObjectHandle object) { return attachAtWorldObject(index, object); }
  [[nodiscard]] KtErrorCode attachToPointByName(const char* name, KtWorldObjectHandle object) { return attachByName(name, object); }
  [[nodiscard]] KtErrorCode detachObject(KtWorldObjectHandle object) { return detachWorldObject(object); }
  [[nodiscard]] KtErrorCode detachInstance(KtWorldObjectHandle object) { return detachWorldObject(object); }
  KtGameComponentHierarchy* getOwnerRoot() const { return m_root; }
  const AttachmentDefinition* getDefinition() const { return definition; }

  AttachmentHelperSystem* system = nullptr;
  KtWorldObjectModule* worldObjects = nullptr;
  KtAttachmentComponent* attachment = nullptr;
  const AttachmentDefinition* definition = nullptr;

private:
  KtAttachmentComponent* points() const;
  // The engine point behind index: the definition's point of that name, else the component's.
  KtAttachmentPoint* pointAt(int32_t index) const;
  void createPoints();

  KtAttachmentHierarchy* m_hierarchy;
  KtGameComponentHierarchy* m_root;

public:
  KtVector<KtVector4> offsetCache;  // the offset last given to each point
};
