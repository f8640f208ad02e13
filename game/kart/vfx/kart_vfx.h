// A kart's visual effects controller: so far the ribbons spawned on the kart's attachment
// points (world objects of the template "RibbonEffect" carrying a RibbonComponent).
#pragma once

#include "base/containers/kt_pooled_list.h"
#include "base/core/kt_error.h"
#include "track/effects/attachment_helper.h"
#include "world/kt_world_object_module.h"

class KtAttachmentHierarchy;
class KtGameComponentHierarchy;
class KtIAllocPool;
class KtWorldObjectControlModule;
class RibbonComponent;

class KartRibbonRecord {
public:
  virtual ~KartRibbonRecord() = default;
  // Takes the object and finds its RibbonComponent (null when it has none).
  virtual void bindWorldObject(KtWorldObjectHandle object, KtWorldObjectModule* worldObjects);

  KtWorldObjectHandle worldObject = nullptr;
  RibbonComponent* ribbon = nullptr;
};

class KartVFX {
public:
  static constexpr const char* kRibbonTemplate = "RibbonEffect";

  explicit KartVFX(KtIAllocPool* allocator);
  ~KartVFX() { shutdown(); }
  KartVFX(const KartVFX&) = delete;
  KartVFX& operator=(const KartVFX&) = delete;

  // kartRoot: the kart's world-object root (it carries the attachment points).
  void initialise(KtGameComponentHierarchy* kartRoot, KtWorldObjectControlModule* control, KtAttachmentHierarchy* hierarchy);
  // Destroys every ribbon.
  void shutdown();
  // A ribbon world object on the kart's point of that name; null when it cannot be made.
  KartRibbonRecord* spawnRibbon(const char* name, const char* attachment);
  // 2 when the record is not this kart's; it is still destroyed.
  KtErrorCode destroyRibbon(KartRibbonRecord* record);
  uint32_t getRibbonCount() const { return m_ribbons.count(); }
  AttachmentHelper& attachments() { return m_attachments; }

private:
  KtIAllocPool* m_allocator;
  KtWorldObjectControlModule* m_control = nullptr;
  AttachmentHelper m_attachments{nullptr, static_cast<KtGameComponentHierarchy*>(nullptr)};
  KtPooledList<KartRibbonRecord*> m_ribbons;
};
