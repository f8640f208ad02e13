// The speed tracker, aux-send zones and tag groups of the sound system.
#include "world/audio/kt_sound_services.h"

#include "base/core/memory/kt_pool_new.h"
#include "world/audio/kt_sound_system.h"

#include <cmath>

namespace {
// Component-wise a minus b, so the result points from b to a. Callers below depend on that
// direction for the sign of the speed.
KtVector3 sub(const KtVector3& a, const KtVector3& b) {
  KtVector3 out;
  out.x = a.x - b.x;
  out.y = a.y - b.y;
  out.z = a.z - b.z;
  return out;
}
float dot(const KtVector3& a, const KtVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Converts through kilometres per hour: 10 m/s gives 36 km/h, then about 22.4 mph.
float metresPerSecondToMph(float v) { return v * 3600.0f * 0.001f / 1.609344f; }
} // namespace

// Keeps a list of objects and, once per update, gives each one in range a parameter with the speed
// in mph at which it and its listener close on each other. Speed comes from the difference between
// this frame's positions and those of the frame before, so the stored positions must be refreshed
// whenever frames are skipped. Near objects are set every frame, while farther ones take turns
// through kSlots slots to spread the cost.
KtSoundSpeedTracker::KtSoundSpeedTracker(KtIAllocPool* allocator, KtSoundSystem* system)
    : m_allocator(allocator), m_system(system), m_entries(allocator) {
  (void)m_entries.setCapacity(0, KtVector<Entry>::kUnbounded);  // no buffer yet: cannot fail
}

KtSoundSpeedTracker::Entry* KtSoundSpeedTracker::find(KtSoundObject* object) {
  for (Entry& entry : m_entries)
    if (entry.object == object) return &entry;
  return nullptr;
}

// The starting position is sampled here, so the first update measures only the movement since the
// object was added. The listener index is checked once, because updateEntry later uses it as an
// array index without a test.
KtErrorCode KtSoundSpeedTracker::addObject(KtSoundObject* object, uint32_t listenerIndex, float maxDistanceSq) {
  if (object == nullptr || listenerIndex >= KtSoundSystem::kListenerCount) return KtError::setLast(KtErr::kInvalid);
  Entry entry;
  entry.listenerIndex = listenerIndex;
  entry.object = object;
  entry.maxDistanceSq = maxDistanceSq;
  entry.previousPosition = object->getPosition();
  return m_entries.append(entry);
}

void KtSoundSpeedTracker::removeObject(KtSoundObject* object) {
  // The slot's count stays: slots only balance new entries.
  for (uint32_t i = 0; i < m_entries.count(); ++i) {
    if (m_entries[i].object != object) continue;
    m_entries.remove(i);
    (void)object->setParameter(m_parameterId, 0.0f);  // kit result: nothing to do on refusal
    return;
  }
}

KtErrorCode KtSoundSpeedTracker::setMaxDistanceSq(KtSoundObject* object, float maxDistanceSq) {
  Entry* entry = find(object);
  if (entry == nullptr) return KtError::setLast(KtErr::kInvalid);
  entry->maxDistanceSq = maxDistanceSq;
  return 0;
}

float KtSoundSpeedTracker::getMaxDistanceSq(KtSoundObject* object) {
  const Entry* entry = find(object);
  return entry != nullptr ? entry->maxDistanceSq : 0.0f;
}

void KtSoundSpeedTracker::setPaused(bool paused) {
  // Positions are not followed while paused. Without this refresh, a 50 m move made during the
  // pause would count as one frame's movement, which is 3000 m/s at 60 frames per second.
  if (m_paused && !paused) refreshPositions();
  m_paused = paused;
}

void KtSoundSpeedTracker::setParameterName(const char* name) { m_parameterId = m_system->getId(name); }

void KtSoundSpeedTracker::refreshPositions() {
  for (Entry& entry : m_entries) entry.previousPosition = entry.object->getPosition();
  for (uint32_t i = 0; i < KtSoundSystem::kListenerCount; ++i) {
    const KtSoundListener* listener = m_system->getListener(i);
    m_previousListenerPositions[i] = listener != nullptr ? listener->getPosition() : KtVector3{};
  }
}

void KtSoundSpeedTracker::update(float dt) {
  if (m_paused) return;
  // Moves on to the next group of far objects, so each slot has its turn once in kSlots unpaused
  // updates.
  m_frameSlot = (m_frameSlot + 1) % kSlots;
  KtVector3 moves[KtSoundSystem::kListenerCount];
  // The listener moves are worked out before any entry is handled, and the stored listener
  // positions are replaced only after the last entry, so all entries of a frame see the same
  // movement.
  for (uint32_t i = 0; i < KtSoundSystem::kListenerCount; ++i) {
    const KtSoundListener* listener = m_system->getListener(i);
    if (listener != nullptr) moves[i] = sub(listener->getPosition(), m_previousListenerPositions[i]);
  }
  // The inverse is capped at 10000 so that a zero or tiny dt cannot cause a division by zero. A dt
  // of 1/60 gives 60.
  const float invDt = dt > 0.0001f ? 1.0f / dt : 10000.0f;
  for (Entry& entry : m_entries) updateEntry(entry, moves, invDt);
  for (uint32_t i = 0; i < KtSoundSystem::kListenerCount; ++i) {
    const KtSoundListener* listener = m_system->getListener(i);
    if (listener != nullptr) m_previousListenerPositions[i] = listener->getPosition();
  }
}

void KtSoundSpeedTracker::updateEntry(Entry& entry, const KtVector3* listenerMoves, float invDt) {
  const KtVector3 o = entry.object->getPosition();
  const KtSoundListener* listener = m_system->getListener(entry.listenerIndex);
  const KtVector3 d = sub(o, listener != nullptr ? listener->getPosition() : KtVector3{});
  const float s = dot(d, d);
  // Distances are compared squared to save a root for entries out of range. The lower bound keeps
  // the later division by std::sqrt(s) away from zero when object and listener coincide.
  if (s < entry.maxDistanceSq && s > 0.00001f) {
    const KtVector3 r = sub(listenerMoves[entry.listenerIndex], sub(o, entry.previousPosition));
    // Positive when the two approach: the listener's move along d, less the object's.
    const float v = dot(r, r) <= 0.001f ? 0.0f : metresPerSecondToMph(dot(r, d) / std::sqrt(s) * invDt);
    if (s <= m_nearDistanceSq) {
      (void)entry.object->setParameter(m_parameterId, v);  // kit result: the next frame sets it again
      // A near object is served every frame, so it gives its slot back and the count then reflects
      // far objects waiting for a turn.
      if (entry.slot >= 0) {
        --m_slotCounts[entry.slot];
        entry.slot = -1;
      }
    } else {
      // A newly far object joins the least used slot, the lowest index winning a tie. Counts of 3,
      // 1, 1 would choose slot 1. It keeps that slot until it comes near again.
      if (entry.slot < 0) {
        uint32_t best = 0;
        for (uint32_t i = 1; i < kSlots; ++i)
          if (m_slotCounts[i] < m_slotCounts[best]) best = i;
        entry.slot = static_cast<int32_t>(best);
        ++m_slotCounts[best];
      }
      if (static_cast<uint32_t>(entry.slot) == m_frameSlot) (void)entry.object->setParameter(m_parameterId, v);
    }
  }
  // Stored on every update, even out of range or outside the slot's turn, so the next speed always
  // covers a single frame.
  entry.previousPosition = o;
}

// Groups sound objects into zones that share one aux send. Changing a zone only marks its members
// as pending; update then hands the send out in batches. Two rules hold the lists together: an
// object's zoneKey names the zone whose members list contains it, and pendingMembers holds only
// objects that are also members.
KtSoundAuxZones::KtSoundAuxZones(KtIAllocPool* allocator, KtSoundSystem* system)
    : m_zones(allocator), m_allocator(allocator), m_system(system) {
  (void)m_zones.setCapacity(0, KtVector<Zone*>::kUnbounded);  // no buffer yet: cannot fail
}

KtSoundAuxZones::~KtSoundAuxZones() {
  // Zones are allocated one by one from the pool and the vector holds bare pointers, so each must
  // be deleted here.
  for (Zone* zone : m_zones) ktPoolDelete(m_allocator, zone);
}

KtSoundAuxZones::Zone* KtSoundAuxZones::find(uint32_t key) const {
  // Key 0 means "no zone". Objects outside any zone carry it, so looking up their zoneKey yields
  // null without a search.
  if (key == 0) return nullptr;
  for (Zone* zone : m_zones)
    if (zone->key == key) return zone;
  return nullptr;
}

bool KtSoundAuxZones::removeFrom(KtVector<KtSoundObject*>& list, KtSoundObject* object) {
  for (uint32_t i = 0; i < list.count(); ++i) {
    if (list[i] != object) continue;
    list.remove(i);
    return true;
  }
  return false;
}

KtErrorCode KtSoundAuxZones::createZone(uint32_t key) {
  if (key == 0 || find(key) != nullptr) return KtError::setLast(KtErr::kInvalid);
  Zone* zone = ktPoolNew<Zone>(m_allocator, m_allocator);
  if (zone == nullptr) return KtError::setLast(KtErr::kNoMemory);
  (void)zone->members.setCapacity(0, KtVector<KtSoundObject*>::kUnbounded);  // no buffer yet
  (void)zone->pendingMembers.setCapacity(0, KtVector<KtSoundObject*>::kUnbounded);
  zone->key = key;
  // The zone belongs to this class only once it is in the list, so a failed append has to delete
  // it here.
  if (KtErrorCode code = m_zones.append(zone)) {
    ktPoolDelete(m_allocator, zone);
    return code;
  }
  return 0;
}

void KtSoundAuxZones::destroyZone(uint32_t key) {
  Zone* zone = find(key);
  if (zone == nullptr) return;
  // Members are detached before the zone is freed; a zoneKey left behind would match a later zone
  // created with the same key.
  for (KtSoundObject* member : zone->members) {
    (void)member->setAuxSends(nullptr, 0);  // the zone goes whatever the kit answers
    member->zoneKey = 0;
  }
  for (uint32_t i = 0; i < m_zones.count(); ++i) {
    if (m_zones[i] != zone) continue;
    m_zones.remove(i);
    // Removing an earlier zone shifts the rest down by one. If the cursor was at 3 and zone 1
    // goes, the zone it pointed to is now at 2, and without this step update would pass over it.
    if (m_cursor > i) --m_cursor;
    break;
  }
  ktPoolDelete(m_allocator, zone);
}

bool KtSoundAuxZones::hasZone(uint32_t key) const { return find(key) != nullptr; }

KtErrorCode KtSoundAuxZones::addObject(KtSoundObject* object, uint32_t key) {
  Zone* zone = find(key);
  // The null test comes first because the last test reads object->zoneKey. An object that is
  // already in a living zone is refused; moveObject is the way to change zones.
  if (object == nullptr || zone == nullptr || find(object->zoneKey) != nullptr) return KtError::setLast(KtErr::kInvalid);
  if (KtErrorCode code = zone->members.append(object)) return code;
  if (zone->hasSend) {
    if (KtErrorCode code = zone->pendingMembers.append(object)) {
      // Undoes the append just made, which is the last element, so a failed call leaves the object
      // in no list and its zoneKey unchanged.
      zone->members.remove(zone->members.count() - 1);
      return code;
    }
    m_pending = true;
    m_cursor = 0;
  }
  object->zoneKey = key;
  return 0;
}

KtErrorCode KtSoundAuxZones::moveObject(KtSoundObject* object, uint32_t key) {
  Zone* from = object != nullptr ? find(object->zoneKey) : nullptr;
  Zone* to = find(key);
  if (from == nullptr || to == nullptr) return KtError::setLast(KtErr::kInvalid);
  if (from == to) return 0;
  if (!removeFrom(from->members, object)) {
    (void)KtError::setLast(KtErr::kNotFound);
    return KtErr::kInvalid;
  }
  (void)removeFrom(from->pendingMembers, object);
  if (KtErrorCode code = to->members.append(object)) {
    (void)object->setAuxSends(nullptr, 0);  // left in no zone: its old send must not stay
    object->zoneKey = 0;
    return code;
  }
  object->zoneKey = key;
  // A zone without a send has nothing to hand out later, so the old send is cleared at once.
  // Otherwise the object waits in the pending list for the new one.
  if (!to->hasSend) return object->setAuxSends(nullptr, 0) == 0 ? 0 : KtError::setLast(KtErr::kInvalid);
  if (KtErrorCode code = to->pendingMembers.append(object)) return code;
  m_pending = true;
  return 0;
}

// The object leaves the zone even when clearing its send fails; the failure is only reported after
// all the bookkeeping is done.
KtErrorCode KtSoundAuxZones::removeObject(KtSoundObject* object) {
  Zone* zone = object != nullptr ? find(object->zoneKey) : nullptr;
  if (zone == nullptr || !removeFrom(zone->members, object)) return KtErr::kNotAllowed;
  const KtErrorCode cleared = object->setAuxSends(nullptr, 0);
  (void)removeFrom(zone->pendingMembers, object);
  object->zoneKey = 0;
  return cleared == 0 ? 0 : KtError::setLast(KtErr::kInvalid);
}

KtErrorCode KtSoundAuxZones::schedule(Zone& zone) {
  m_pending = true;
  m_cursor = 0;
  // If every member is already waiting, the list can stay, since update reads the bus and level at
  // the moment it sends. With 10 members and 4 still pending, 6 already have the old values, so
  // the list is rebuilt with all 10.
  if (zone.pendingMembers.count() >= zone.members.count()) return 0;
  zone.pendingMembers.clear();
  for (KtSoundObject* member : zone.members)
    if (KtErrorCode code = zone.pendingMembers.append(member)) return code;
  return 0;
}

KtErrorCode KtSoundAuxZones::setZoneSendByName(const char* auxBusName, float level, uint32_t key) {
  if (auxBusName == nullptr) return KtError::setLast(KtErr::kInvalid);
  return setZoneSend(m_system->getId(auxBusName), level, key);
}

KtErrorCode KtSoundAuxZones::setZoneSend(uint32_t auxBusId, float level, uint32_t key) {
  Zone* zone = find(key);
  if (zone == nullptr) return KtError::setLast(KtErr::kInvalid);
  zone->auxBusId = auxBusId;
  zone->level = level;
  zone->hasSend = 1;
  return schedule(*zone);
}

// Changes the level alone; the bus id stays as it is.
KtErrorCode KtSoundAuxZones::setZoneLevel(float level, uint32_t key) {
  Zone* zone = find(key);
  if (zone == nullptr) return KtError::setLast(KtErr::kInvalid);
  zone->level = level;
  zone->hasSend = 1;
  return schedule(*zone);
}

uint32_t KtSoundAuxZones::getZoneAuxBus(uint32_t key) const {
  const Zone* zone = find(key);
  return zone != nullptr && zone->hasSend ? zone->auxBusId : 0;
}

float KtSoundAuxZones::getZoneLevel(uint32_t key) const {
  const Zone* zone = find(key);
  return zone != nullptr && zone->hasSend ? zone->level : 0.0f;
}

uint32_t KtSoundAuxZones::getObjectZone(KtSoundObject* object) const {
  return object != nullptr && find(object->zoneKey) != nullptr ? object->zoneKey : 0;
}

// Sends at most m_batchSize updates per call and remembers the zone it stopped at. With a batch of
// 4, a zone with 10 pending members takes 4, 4 and 2, and the third call has 2 sends left for the
// zones after it.
void KtSoundAuxZones::update() {
  if (!m_pending) return;
  uint32_t served = 0;
  while (m_cursor < m_zones.count()) {
    Zone& zone = *m_zones[m_cursor];
    while (zone.pendingMembers.count() > 0 && served < m_batchSize) {
      KtSoundObject* member = zone.pendingMembers[0];
      zone.pendingMembers.remove(0);
      const KtSoundAuxSend send{zone.auxBusId, zone.level};
      (void)member->setAuxSends(&send, 1);  // a refused send is the kit's; the zone moves on
      ++served;
    }
    if (zone.pendingMembers.count() > 0) return;  // the batch is spent: resume at this zone
    ++m_cursor;
  }
  m_pending = false;
}

// Maps tags to objects as one flat list of pairs sorted by tag, so an object may appear under
// several tags. The class stores plain object pointers and never deletes them.
KtSoundTagGroups::KtSoundTagGroups(KtIAllocPool* allocator, KtSoundSystem* system)
    : m_pairs(allocator), m_system(system) {
  (void)m_pairs.setCapacity(0, KtVector<Pair>::kUnbounded);  // no buffer yet: cannot fail
}

// Inserts before the first pair whose tag is not smaller, which keeps the order that removeObject
// relies on. Adding tag 5 to 3, 5, 9 goes in at index 1, ahead of the older 5. Duplicates are not
// rejected.
KtErrorCode KtSoundTagGroups::addObject(KtSoundObject* object, uint32_t tag) {
  uint32_t at = 0;
  while (at < m_pairs.count() && m_pairs[at].tag < tag) ++at;
  return m_pairs.insert(at, Pair{tag, object});
}

void KtSoundTagGroups::removeObject(KtSoundObject* object, uint32_t tag) {
  // The list is sorted, so the search ends at the first larger tag. One matching pair is removed
  // per call; a pair added twice needs two calls.
  for (uint32_t i = 0; i < m_pairs.count() && m_pairs[i].tag <= tag; ++i) {
    if (m_pairs[i].tag != tag || m_pairs[i].object != object) continue;
    m_pairs.remove(i);
    return;
  }
}

void KtSoundTagGroups::removeObjectEverywhere(KtSoundObject* object) {
  // Runs from the back so that a removal does not move an unvisited pair into a place already
  // passed.
  for (uint32_t i = m_pairs.count(); i-- > 0;)
    if (m_pairs[i].object == object) m_pairs.remove(i);
}

bool KtSoundTagGroups::hasTag(uint32_t tag) const {
  for (const Pair& pair : m_pairs)
    if (pair.tag == tag) return true;
  return false;
}

KtErrorCode KtSoundTagGroups::postEventByName(const char* eventName, uint32_t tag) {
  return postEvent(m_system->getId(eventName), tag);
}

// A tag with no objects is an error, not an empty success. Posting stops at the first object that
// fails, so those after it do not receive the event.
KtErrorCode KtSoundTagGroups::postEvent(uint32_t eventId, uint32_t tag) {
  if (!hasTag(tag)) return KtError::setLast(KtErr::kInvalid);
  for (const Pair& pair : m_pairs) {
    if (pair.tag != tag) continue;
    if (KtErrorCode code = pair.object->postEvent(eventId, nullptr, nullptr, 0, false)) return code;
  }
  return 0;
}

bool KtSoundTagGroups::containsObject(KtSoundObject* object) const {
  for (const Pair& pair : m_pairs)
    if (pair.object == object) return true;
  return false;
}
