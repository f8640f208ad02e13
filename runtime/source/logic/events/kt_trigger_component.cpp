/*
 * Watches zones for world objects and turns their coming and going into event outputs. initialise
 * reads the zone ids, the activator tag and the switches from properties; activate requests a link
 * to each zone object and enters the trigger in the module's list. linkAdded and linkRemoved keep
 * m_zones in step with the linked shapes. Each update compares the ids inside last time with those
 * overlapping now, and fires occupied, entered, vacated and exited while the trigger is enabled.
 */
#include "logic/events/kt_trigger_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "world/events/kt_event_component.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_physics_object.h"

#include <cstdio>
#include <cstring>

KT_DEFINE_TYPE(KtTriggerComponent, "Trigger", &KtGameComponent::s_typeInfo);

namespace {
// activate and deactivate use this name for their links, and the link callbacks recognise their
// own links by it.
const KtShortName kZoneLink("triggerZone");

template <class T>
void unbounded(KtVector<T>& list) {
  (void)list.setCapacity(list.capacity(), KtVector<T>::kUnbounded);
}

// The property's bytes when it has the type named; null otherwise.
const void* property(const KtComponentPropertySources& sources, const char* name, const char* type) {
  const KtValue* value = sources.findProperty(KtShortName(name));
  if (value == nullptr || std::strcmp(value->getType()->name.text, type) != 0) return nullptr;
  return value->getConstData();
}

// A property that is missing or has another type gives the fallback; any nonzero byte counts as
// true.
bool readBool(const KtComponentPropertySources& sources, const char* name, bool fallback) {
  const void* data = property(sources, name, "bool");
  return data != nullptr ? *static_cast<const uint8_t*>(data) != 0 : fallback;
}

// The position is written only when the id is found, so at keeps its old value otherwise.
bool contains(const KtVector<KtWorldObjectId>& list, const KtWorldObjectId& id, uint32_t* at = nullptr) {
  for (uint32_t i = 0; i < list.count(); ++i)
    if (list[i] == id) {
      if (at != nullptr) *at = i;
      return true;
    }
  return false;
}
} // namespace

KtTriggerComponent::KtTriggerComponent(KtIAllocPool* pool, KtWorldObjectModule* objects, const ListChanged& listChanged)
    : m_pool(pool), m_inside(pool), m_zones(pool), m_zoneObjects(pool), m_activatorTags(pool), m_worldObjects(objects),
      m_listChanged(listChanged) {
  unbounded(m_inside);
  unbounded(m_zones);
  unbounded(m_zoneObjects);
  unbounded(m_activatorTags);
}

void* KtTriggerComponent::getInterface(const KtObjectTypeInfo* interfaceType) {
  // The result travels as void*, so the cast to the KtILinkable base has to happen here, where the
  // compiler can still adjust the address.
  return interfaceType == &KtILinkable::s_typeInfo ? static_cast<KtILinkable*>(this) : nullptr;
}

KtErrorCode KtTriggerComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // Both components are used without further null tests in activate, deactivate and update, so a
  // trigger whose object lacks either must not get past this point.
  m_events = static_cast<KtEventComponent*>(KtGameObjectInstance::findComponent(parent, &KtEventComponent::s_typeInfo));
  m_exist = static_cast<KtExistComponent*>(KtGameObjectInstance::findComponent(parent, &KtExistComponent::s_typeInfo));
  KT_FAIL_IF(m_events == nullptr || m_exist == nullptr, KtErr::kNotFound,
             "Trigger %s: the object needs its Event and Exist components", name.text);
  const KtComponentPropertySources& s = ctx.sources;
  const void* first = property(s, "zoneObject", "worldobjectid");
  // The property itself is required, but an all-zero id in it is accepted and simply adds no zone.
  if (first == nullptr) return ctx.reportMissingProperty(KtErr::kNotFound, KtShortName("zoneObject"), nullptr);
  KtWorldObjectId id;
  std::memcpy(id.bytes, first, sizeof(id.bytes));
  if (!id.isZero()) (void)m_zoneObjects.append(id);  // a list that cannot grow skips the id
  // Further zones by number, up to the first missing or empty one.
  for (uint32_t n = 2; n <= kMaxZoneProperty; ++n) {
    // "zoneObject " takes 11 characters, which leaves room for four digits and the terminator.
    char key[16];
    std::snprintf(key, sizeof(key), "zoneObject %u", n);
    const void* more = property(s, key, "worldobjectid");
    // A gap ends the search: with numbers 2 and 4 present but 3 missing, only 2 is read.
    if (more == nullptr) break;
    std::memcpy(id.bytes, more, sizeof(id.bytes));
    if (id.isZero()) break;
    (void)m_zoneObjects.append(id);
  }
  if (readBool(s, "selfIsZone", false)) (void)m_zoneObjects.append(ctx.id);
  const void* tag = property(s, "activatorTag", "shortname");
  if (tag == nullptr) return ctx.reportMissingProperty(KtErr::kNotFound, KtShortName("activatorTag"), nullptr);
  KtShortName tagName;
  std::memcpy(tagName.text, tag, sizeof(tagName.text));
  // Forces a terminator, in case the property's bytes fill the whole name.
  tagName.text[sizeof(tagName.text) - 1] = 0;
  // An empty tag leaves m_activatorTags empty, which isActivator takes as no restriction.
  if (tagName.text[0] != 0) (void)m_activatorTags.append(m_exist->internTag(tagName));
  m_enabled = readBool(s, "startEnabled", true);
  m_updateIfDisabled = readBool(s, "updateIfDisable", true);
  return 0;
}

// One failed link does not stop the others or the listing. The trigger enters the module's list
// here, so updateStep reaches it from now on; a listing failure outranks a link failure in the
// result.
KtErrorCode KtTriggerComponent::activate() {
  KtErrorCode linked = 0;
  for (const KtWorldObjectId& zone : m_zoneObjects)
    if (KtErrorCode code = m_exist->addExistLink(zone, kZoneLink)) linked = code;
  const KtErrorCode listed = m_listChanged.isEmpty() ? 0 : m_listChanged(this, 1);
  (void)m_events->addListener(KtHash::djb2("Enable"), KtEventComponent::Listener::fromMember(this, &KtTriggerComponent::onEnable));
  (void)m_events->addListener(KtHash::djb2("Disable"),
                              KtEventComponent::Listener::fromMember(this, &KtTriggerComponent::onDisable));
  return listed != 0 ? listed : linked;
}

KtErrorCode KtTriggerComponent::deactivate() {
  KtErrorCode unlinked = 0;
  for (const KtWorldObjectId& zone : m_zoneObjects)
    if (KtErrorCode code = m_exist->removeExistLink(zone, kZoneLink)) unlinked = code;
  const KtErrorCode unlisted = m_listChanged.isEmpty() ? 0 : m_listChanged(this, 0);
  return unlisted != 0 ? unlisted : unlinked;
}

KtStaticPhysicsComponent* KtTriggerComponent::zoneOf(KtGameComponentHierarchy* target) const {
  return static_cast<KtStaticPhysicsComponent*>(
      KtGameObjectInstance::findComponent(target, &KtStaticPhysicsComponent::s_typeInfo));
}

// Links with other names are not this trigger's business and count as success. A zone object
// without a static physics component is an error and leaves m_zones unchanged.
KtErrorCode KtTriggerComponent::linkAdded(KtGameComponentHierarchy* target, const KtShortName& linkName) {
  if (!(linkName == kZoneLink)) return 0;
  KtStaticPhysicsComponent* zone = target != nullptr ? zoneOf(target) : nullptr;
  KT_FAIL_IF(zone == nullptr, KtErr::kNotFound, "Trigger %s: a zone object without a static physics shape", name.text);
  return m_zones.append(zone);
}

// Removes one matching entry at most. linkAdded stores no null, so a null target matches nothing
// and ends in the recorded kNotFound.
KtErrorCode KtTriggerComponent::linkRemoved(KtGameComponentHierarchy* target, const KtShortName& linkName) {
  if (!(linkName == kZoneLink)) return 0;
  KtStaticPhysicsComponent* zone = target != nullptr ? zoneOf(target) : nullptr;
  for (uint32_t i = 0; i < m_zones.count(); ++i)
    if (m_zones[i] == zone) {
      m_zones.remove(i);
      return 0;
    }
  (void)KtError::setLast(KtErr::kNotFound);  // reported; the link is gone either way
  return 0;
}

KtErrorCode KtTriggerComponent::onEnable(uint32_t, KtWorldObjectNode*) {
  m_enabled = true;
  return 0;
}

KtErrorCode KtTriggerComponent::onDisable(uint32_t, KtWorldObjectNode*) {
  m_enabled = false;
  return 0;
}

// Only writes the node data and fires nothing. Callers write first and fire afterwards, so that
// the outputs go out with the data in place.
void KtTriggerComponent::tell(uint8_t occupied, const KtWorldObjectId& instigator) {
  m_events->writeNodeData(KtHash::djb2("IsOccupied"), &occupied, 1);
  m_events->writeNodeData(KtHash::djb2("Instigator"), instigator.bytes, sizeof(instigator.bytes));
}

// One matching tag is enough. Once tags are set, an object without an Exist component has none to
// show and is refused.
bool KtTriggerComponent::isActivator(KtGameComponentHierarchy* object) const {
  if (m_activatorTags.count() == 0) return true;
  auto* exist = static_cast<KtExistComponent*>(KtGameObjectInstance::findComponent(object, &KtExistComponent::s_typeInfo));
  if (exist == nullptr) return false;
  for (uint32_t tag : m_activatorTags)
    if (exist->hasTag(tag)) return true;
  return false;
}

// Moves the ids inside to previous and rebuilds m_inside from the overlaps found now. Ids met
// again are taken out of previous, so those left over at the end have gone. If A and B were inside
// and B and C overlap now, B stays, C enters and A exits.
KtErrorCode KtTriggerComponent::update() {
  // With m_updateIfDisabled the trigger keeps tracking silently. An object that came in meanwhile
  // fires no entered after Enable, because it is already known, but it does fire exited when it
  // leaves.
  if (!m_enabled && !m_updateIfDisabled) return 0;
  KtVector<KtWorldObjectId> previous(m_pool);
  KtVector<KtPhysicsGeometry*> candidates(m_pool);
  unbounded(candidates);
  KtErrorCode failed = previous.setCapacity(m_inside.count(), KtVector<KtWorldObjectId>::kUnbounded);
  if (failed == 0)
    for (const KtWorldObjectId& id : m_inside) (void)previous.append(id);  // room made above
  m_inside.clear();
  for (KtStaticPhysicsComponent* zone : m_zones)
    if (KtErrorCode code = zone->getOverlappingGeometries(candidates, 7)) failed = code;  // reported; go on
  if (s_showZones)
    for (KtStaticPhysicsComponent* zone : m_zones) zone->debugDraw(!candidates.isEmpty());
  const uint32_t occupiedHash = KtHash::djb2("occupied"), enteredHash = KtHash::djb2("entered");
  for (KtPhysicsGeometry* geometry : candidates) {
    auto* object = reinterpret_cast<KtGameComponentHierarchy*>(geometry->getUserData());
    if (object == nullptr || object->ownerId == nullptr || object->ownerId->isZero()) continue;
    const KtWorldObjectId& id = *object->ownerId;
    // An object with two shapes in the zone turns up twice among the candidates; the second time
    // its id is already in m_inside.
    if (contains(m_inside, id)) continue;  // one object through several geometries or zones
    uint32_t at = 0;
    if (contains(previous, id, &at)) {
      // The tag is tested only on entry, so an object that loses its tag while inside still counts
      // until it leaves.
      previous.remove(at);
      if (KtErrorCode code = m_inside.append(id)) failed = code;
      continue;
    }
    if (!isActivator(object)) continue;
    if (KtErrorCode code = m_inside.append(id)) failed = code;
    if (!m_enabled) continue;
    tell(1, id);
    // Fires for the first arrival only. When A and B enter an empty zone in one update, the
    // outputs are occupied, entered for A, entered for B.
    if (!m_occupied) m_events->fireOutputsNow(occupiedHash);
    m_occupied = true;
    // The occupied outputs may have run in between, so the data is written again and entered goes
    // out with this object's values.
    tell(1, id);
    m_events->fireOutputsNow(enteredHash);
  }
  if (m_enabled) {
    const uint32_t vacatedHash = KtHash::djb2("vacated"), exitedHash = KtHash::djb2("exited");
    for (const KtWorldObjectId& gone : previous) {
      // m_inside is complete by now, so the answer is the same for each object gone. If the last
      // two leave together, vacated fires once, with the first of them, and exited fires twice.
      const uint8_t still = m_inside.count() != 0 ? 1 : 0;
      tell(still, gone);
      if (m_occupied && still == 0) m_events->fireOutputsNow(vacatedHash);
      m_occupied = still != 0;
      tell(still, gone);
      m_events->fireOutputsNow(exitedHash);
    }
  }
  // A failure is left as the last error only. update returns 0 on every path, so the module's step
  // does not see it.
  if (failed != 0) (void)KtError::setLast(failed);
  return 0;
}

KtGameComponent* KtTriggerComponentFactory::createComponent() {
  // owner is both the pool the component is allocated from and the one it receives for its lists.
  // The module sets objects and listChanged before it registers this factory.
  return ktPoolNew<KtTriggerComponent>(owner, owner, objects, listChanged);
}
