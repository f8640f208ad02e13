// "Trigger": keeps the set of activators inside its zones (the trigger-zone shapes of linked zone
// objects) and tells its object's graph nodes as they come and go: outputs "occupied",
// "entered", "exited" and "vacated", data "Instigator" and "IsOccupied". Graphs switch it with the
// events "Enable" and "Disable".
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "world/loading/kt_exist_component.h"

class KtEventComponent;
class KtStaticPhysicsComponent;
class KtWorldObjectModule;
class KtWorldObjectNode;

class KtTriggerComponent : public KtGameComponent, public KtILinkable {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxZoneProperty = 999;
  // The event module's list: (trigger, 1) adds it, (trigger, 0) removes it.
  using ListChanged = KtDelegate<KtErrorCode(KtTriggerComponent*, uint32_t)>;
  // Zone debug drawing ("showtriggerz"), for every trigger.
  static inline bool s_showZones = false;

  KtTriggerComponent(KtIAllocPool* pool, KtWorldObjectModule* objects, const ListChanged& listChanged);

  void* getInterface(const KtObjectTypeInfo* interfaceType) override;
  // 2 without the object's event or exist component, or without "zoneObject" or "activatorTag".
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Links the zone objects, joins the module's list and listens for "Enable" and "Disable".
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;

  // "triggerZone" links bring and take the partner's zone shape (2 when it has none).
  KtErrorCode linkAdded(KtGameComponentHierarchy* target, const KtShortName& name) override;
  KtErrorCode incomingLinkAdded(KtILinkable*, const KtShortName&) override { return 0; }
  KtErrorCode linkRemoved(KtGameComponentHierarchy* target, const KtShortName& name) override;
  KtErrorCode incomingLinkRemoved(KtILinkable*, const KtShortName&) override { return 0; }

  // Once a frame from the event module: activators in and out, events at once. Always 0.
  KtErrorCode update();

  bool isEnabled() const { return m_enabled; }
  bool isOccupied() const { return m_occupied; }
  uint32_t getZoneCount() const { return m_zones.count(); }
  uint32_t getZoneObjectCount() const { return m_zoneObjects.count(); }
  uint32_t getInsideCount() const { return m_inside.count(); }

private:
  KtErrorCode onEnable(uint32_t, KtWorldObjectNode*);
  KtErrorCode onDisable(uint32_t, KtWorldObjectNode*);
  void tell(uint8_t occupied, const KtWorldObjectId& instigator);
  bool isActivator(KtGameComponentHierarchy* object) const;
  KtStaticPhysicsComponent* zoneOf(KtGameComponentHierarchy* target) const;

  KtIAllocPool* m_pool;
  KtVector<KtWorldObjectId> m_inside;
  KtVector<KtStaticPhysicsComponent*> m_zones;
  KtVector<KtWorldObjectId> m_zoneObjects;
  bool m_occupied = false;
  bool m_enabled = true;
  bool m_updateIfDisabled = true;
  KtVector<uint32_t> m_activatorTags;
  KtEventComponent* m_events = nullptr;
  KtExistComponent* m_exist = nullptr;
  KtWorldObjectModule* m_worldObjects;
  ListChanged m_listChanged;
};

class KtTriggerComponentFactory : public KtGameComponentFactory {
public:
  KtTriggerComponentFactory() : KtGameComponentFactory(KtTriggerComponent::s_typeInfo) {}
  KtGameComponent* createComponent() override;

  KtWorldObjectModule* objects = nullptr;
  KtTriggerComponent::ListChanged listChanged;
};
