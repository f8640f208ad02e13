// The three services of the sound system that act on many sound objects at once: closing speed
// into one game parameter, aux-send zones applied in bounded batches, and tag groups.
// They run on the sound system's thread and hold no locks.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_vector3.h"

#include <cstdint>

class KtIAllocPool;
class KtSoundObject;
class KtSoundSystem;

// Feeds every tracked object's closing speed towards its listener (mph, positive approaching)
// into one parameter. Near objects update every frame, far ones one frame in five, spread over slots.
class KtSoundSpeedTracker {
public:
  static constexpr uint32_t kSlots = 5;
  static constexpr float kDefaultMaxDistanceSq = 625.0f;

  KtSoundSpeedTracker(KtIAllocPool* allocator, KtSoundSystem* system);
  virtual ~KtSoundSpeedTracker() = default;
  KtSoundSpeedTracker(const KtSoundSpeedTracker&) = delete;
  KtSoundSpeedTracker& operator=(const KtSoundSpeedTracker&) = delete;

  // 22 for a listener index of 8 or more, 12 when the list cannot grow.
  [[nodiscard]] virtual KtErrorCode addObject(KtSoundObject* object, uint32_t listenerIndex, float maxDistanceSq);
  // Drops its entry and sets its parameter to 0.
  virtual void removeObject(KtSoundObject* object);
  // 22 when not tracked.
  [[nodiscard]] virtual KtErrorCode setMaxDistanceSq(KtSoundObject* object, float maxDistanceSq);
  virtual float getMaxDistanceSq(KtSoundObject* object);  // 0 when not tracked
  // Leaving a pause refreshes the previous positions, so no speed spike follows it.
  virtual void setPaused(bool paused);
  virtual bool isPaused() const { return m_paused; }
  virtual void setParameterName(const char* name);
  virtual void setParameterId(uint32_t id) { m_parameterId = id; }
  virtual uint32_t getParameterId() const { return m_parameterId; }
  virtual void setNearDistanceSq(float value) { m_nearDistanceSq = value; }
  void update(float dt);

  uint32_t getEntryCount() const { return m_entries.count(); }
  uint32_t getSlotCount(uint32_t slot) const { return slot < kSlots ? m_slotCounts[slot] : 0; }
  uint32_t getFrameSlot() const { return m_frameSlot; }

private:
  struct Entry {
    uint32_t listenerIndex = 0;
    KtSoundObject* object = nullptr;
    float maxDistanceSq = 0.0f;
    uint32_t spare = 0;
    KtVector3 previousPosition;
    int32_t slot = -1;
  };
  Entry* find(KtSoundObject* object);
  void refreshPositions();
  void updateEntry(Entry& entry, const KtVector3* listenerMoves, float invDt);

  KtIAllocPool* m_allocator;
  KtSoundSystem* m_system;
  KtVector<Entry> m_entries;
  bool m_paused = false;
  uint32_t m_parameterId = 0;
  float m_nearDistanceSq = 3202.994f;
  uint32_t m_frameSlot = 0;
  KtVector3 m_previousListenerPositions[8];
  uint32_t m_slotCounts[kSlots] = {};
};

// Zones of objects that share one aux send (bus and level); sends go out at most batchSize a frame.
class KtSoundAuxZones {
public:
  static constexpr uint32_t kDefaultBatchSize = 20;

  explicit KtSoundAuxZones(KtIAllocPool* allocator, KtSoundSystem* system);
  virtual ~KtSoundAuxZones();
  KtSoundAuxZones(const KtSoundAuxZones&) = delete;
  KtSoundAuxZones& operator=(const KtSoundAuxZones&) = delete;

  // 22 for key 0 or a zone that exists, 12 without memory.
  [[nodiscard]] virtual KtErrorCode createZone(uint32_t key);
  // Members are left in no zone with their sends cleared.
  virtual void destroyZone(uint32_t key);
  virtual bool hasZone(uint32_t key) const;
  // 22 when the object is in a zone already or no zone has the key.
  [[nodiscard]] virtual KtErrorCode addObject(KtSoundObject* object, uint32_t key);
  // 0 without effect when key is the object's zone.
  [[nodiscard]] virtual KtErrorCode moveObject(KtSoundObject* object, uint32_t key);
  // 1 when it is in no zone.
  [[nodiscard]] virtual KtErrorCode removeObject(KtSoundObject* object);
  [[nodiscard]] virtual KtErrorCode setZoneSendByName(const char* auxBusName, float level, uint32_t key);
  [[nodiscard]] virtual KtErrorCode setZoneSend(uint32_t auxBusId, float level, uint32_t key);
  [[nodiscard]] virtual KtErrorCode setZoneLevel(float level, uint32_t key);
  virtual uint32_t getZoneAuxBus(uint32_t key) const;
  virtual float getZoneLevel(uint32_t key) const;
  virtual void setBatchSize(uint32_t size) { m_batchSize = size; }
  virtual uint32_t getBatchSize() const { return m_batchSize; }
  virtual uint32_t getObjectZone(KtSoundObject* object) const;
  void update();
  bool isPending() const { return m_pending; }

private:
  struct Zone {
    explicit Zone(KtIAllocPool* pool) : members(pool), pendingMembers(pool) {}
    uint32_t hasSend = 0;
    uint32_t key = 0;
    uint32_t auxBusId = 0;
    float level = 0.0f;
    KtVector<KtSoundObject*> members;
    KtVector<KtSoundObject*> pendingMembers;
  };
  Zone* find(uint32_t key) const;
  [[nodiscard]] KtErrorCode schedule(Zone& zone);
  static bool removeFrom(KtVector<KtSoundObject*>& list, KtSoundObject* object);

  KtVector<Zone*> m_zones;
  uint32_t m_cursor = 0;
  uint32_t m_batchSize = kDefaultBatchSize;
  bool m_pending = false;
  KtIAllocPool* m_allocator;
  KtSoundSystem* m_system;
};

// Objects filed under tags, kept in ascending tag order (newest first among equal tags).
class KtSoundTagGroups {
public:
  explicit KtSoundTagGroups(KtIAllocPool* allocator, KtSoundSystem* system);
  virtual ~KtSoundTagGroups() = default;
  KtSoundTagGroups(const KtSoundTagGroups&) = delete;
  KtSoundTagGroups& operator=(const KtSoundTagGroups&) = delete;

  [[nodiscard]] virtual KtErrorCode addObject(KtSoundObject* object, uint32_t tag);  // 12 without room
  virtual void removeObject(KtSoundObject* object, uint32_t tag);
  virtual void removeObjectEverywhere(KtSoundObject* object);
  virtual bool hasTag(uint32_t tag) const;
  [[nodiscard]] virtual KtErrorCode postEventByName(const char* eventName, uint32_t tag);
  // 22 when no object has the tag; stops at the first failing post.
  [[nodiscard]] virtual KtErrorCode postEvent(uint32_t eventId, uint32_t tag);
  virtual bool containsObject(KtSoundObject* object) const;

private:
  struct Pair {
    uint32_t tag = 0;
    KtSoundObject* object = nullptr;
  };
  KtVector<Pair> m_pairs;
  KtSoundSystem* m_system;
};
