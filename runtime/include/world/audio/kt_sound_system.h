// The engine's interface to the sound kit: the sound system with its banks, sound objects,
// listeners and services, and the factory that falls back to a do-nothing system when the kit
// cannot start. Results are engine codes; where an operation is marked kit, the kit's own code.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector3.h"

#include <cstdint>

class KtIAllocPool;
class KtSoundAuxZones;
class KtSoundMemoryManager;
class KtSoundObject;
class KtSoundSpeedTracker;
class KtSoundTagGroups;

// Indices of the kit pools in KtSoundSystemConfig::pools.
namespace KtSoundPool {
inline constexpr uint32_t kGeneral = 0;
inline constexpr uint32_t kStreamManager = 1;
inline constexpr uint32_t kStreamIo = 2;
inline constexpr uint32_t kDefault = 3;
inline constexpr uint32_t kMonitorQueue = 4;
inline constexpr uint32_t kMonitor = 5;
inline constexpr uint32_t kLowerEngineDefault = 6;
inline constexpr uint32_t kCommunication = 7;
inline constexpr uint32_t kCount = 8;
} // namespace KtSoundPool

struct KtSoundSystemConfig {
  static constexpr uint32_t kKindKit = 0;
  static constexpr uint32_t kKindNull = 1;
  KtIAllocPool* allocator = nullptr;     // the system's own objects (required)
  uint32_t kind = kKindKit;
  KtIAllocPool* const* pools = nullptr;  // KtSoundPool::kCount pools; the general one required
  const char* basePath = nullptr;        // the sound data folder, ending with "/"
  const char* language = nullptr;        // language folder of language-specific files, may be empty
  float nearDistanceSq = 3202.994f;      // speed tracker: closer objects update every frame
  uint32_t sampleRate = 32000;           // the highest output rate the kit may use
  const char* kitName = "host";          // the kit stand-in by name: "host", or "null" (refuses to start)
};

// (code: 0 or 22, bank id, cookie); bank completions call it on the kit's thread.
using KtSoundBankCallback = KtDelegate<void(KtErrorCode, uint32_t, uint32_t)>;

// The caller's event callback object; it must live until its event ends.
class KtSoundEventCallback {
public:
  virtual ~KtSoundEventCallback() = default;
  // On the posting thread, once the kit accepted the event.
  virtual void onPosted(KtSoundObject* object, uint32_t eventId, const uint32_t* playingId) = 0;
  // On the kit's callback thread.
  virtual void onEndOfEvent(uint32_t eventId, KtSoundObject* object, const uint32_t* playingId, uint32_t cookie) = 0;
  virtual void onMarker(uint32_t eventId, KtSoundObject* object, const char* label, uint32_t positionMs,
                        uint32_t cookie) = 0;
  // The kit's callback bits wanted: bit 0 end of event, bit 2 marker.
  virtual uint32_t getCallbackMask() = 0;
};

struct KtSoundObjectOptions {
  uint32_t speedListenerIndex = 0;
  uint8_t trackSpeed = 0;
  uint32_t zoneKey = 0;      // 0: in no aux zone
  uint8_t unused = 0;
  uint8_t allListeners = 0;  // heard by all eight listeners
};

struct KtSoundAuxSend {
  uint32_t auxBusId = 0;
  float level = 0.0f;
};

// One of the eight listeners. Positions reach the kit with x negated.
class KtSoundListener {
public:
  explicit KtSoundListener(uint32_t index) : m_index(index) {}
  virtual ~KtSoundListener() = default;
  KtSoundListener(const KtSoundListener&) = delete;
  KtSoundListener& operator=(const KtSoundListener&) = delete;

  // Kit result.
  virtual int32_t setPosition(const KtVector3& position, const KtVector3& front, const KtVector3& top) = 0;
  // The fourth column as position, the negated third as front, the second as top.
  int32_t setTransform(const KtMatrix4& transform);
  // Kit result; no speaker volume offsets.
  virtual int32_t setSpatialized(bool spatialized) = 0;
  KtVector3 getPosition() const { return m_position; }
  uint32_t getIndex() const { return m_index; }

protected:
  uint32_t m_index;
  KtVector3 m_position;
};

// A kit game object whose id is its address. Positions reach the kit with x negated.
class KtSoundObject {
public:
  explicit KtSoundObject(KtIAllocPool* allocator) : m_allocator(allocator) {}
  virtual ~KtSoundObject() = default;
  KtSoundObject(const KtSoundObject&) = delete;
  KtSoundObject& operator=(const KtSoundObject&) = delete;

  [[nodiscard]] KtErrorCode postEventByName(const char* name, uint32_t* playingId, KtSoundEventCallback* callback,
                                            uint32_t cookie, bool needPlayPosition);
  // 0, 12 without room for the request, 22 when the kit refuses.
  [[nodiscard]] virtual KtErrorCode postEvent(uint32_t eventId, uint32_t* playingId, KtSoundEventCallback* callback,
                                              uint32_t cookie, bool needPlayPosition) = 0;
  // 0 and the position, or 1 and 0.
  [[nodiscard]] virtual KtErrorCode getPlayPosition(const uint32_t* playingId, uint32_t& positionMs) = 0;
  [[nodiscard]] KtErrorCode seekOnEventByName(const char* name, int32_t positionMs);
  // 0, or 1 when refused; not to the nearest marker.
  [[nodiscard]] virtual KtErrorCode seekOnEvent(uint32_t eventId, int32_t positionMs) = 0;
  virtual int32_t stopAll() = 0;  // kit
  virtual int32_t setSwitch(uint32_t groupId, uint32_t stateId) = 0;  // kit
  int32_t setSwitchByGroupName(const char* group, uint32_t stateId);
  int32_t setSwitchByNames(const char* group, const char* state);
  int32_t setParameterByName(const char* name, float value);
  // Kit; no ramp, linear curve.
  virtual int32_t setParameter(uint32_t parameterId, float value) = 0;
  // 0, or 88 when the kit refuses.
  [[nodiscard]] virtual KtErrorCode setPosition(const KtVector3& position, const KtVector3& orientation) = 0;
  [[nodiscard]] KtErrorCode setPositionOnly(const KtVector3& position);
  // The fourth column as position, the negated third as orientation.
  [[nodiscard]] KtErrorCode setTransform(const KtMatrix4& transform);
  // 22 for a null array or count 0, 88 when the kit refuses; the kept position stays.
  [[nodiscard]] virtual KtErrorCode setMultiplePositions(const KtVector3* positions, uint32_t count,
                                                         bool multiDirections) = 0;
  [[nodiscard]] virtual KtErrorCode setMultiplePositionsOriented(const KtVector3* positions,
                                                                 const KtVector3* orientations, uint32_t count,
                                                                 bool multiDirections) = 0;
  [[nodiscard]] virtual KtErrorCode setMultipleTransforms(const KtMatrix4* transforms, uint32_t count,
                                                          bool multiDirections) = 0;
  // 22 when refused (the scale must be above 0).
  [[nodiscard]] virtual KtErrorCode setAttenuationScale(float scale) = 0;
  // 22 for a null array, count 0 or above 8.
  [[nodiscard]] virtual KtErrorCode setActiveListeners(KtSoundListener* const* listeners, uint32_t count) = 0;
  KtVector3 getPosition() const { return m_position; }
  virtual void cancelCallbacks(const uint32_t* playingId) = 0;
  // The aux sends of the object (none clears them); 22 when the kit refuses.
  [[nodiscard]] virtual KtErrorCode setAuxSends(const KtSoundAuxSend* sends, uint32_t count) = 0;

  KtIAllocPool* allocator() const { return m_allocator; }
  uint32_t zoneKey = 0;  // the aux zone it belongs to, 0 none

protected:
  KtIAllocPool* m_allocator;
  KtVector3 m_position;
};

class KtSoundSystem {
public:
  static constexpr uint32_t kListenerCount = 8;
  // Flags of destroySoundObject.
  static constexpr uint32_t kRemoveFromSpeedTracker = 1;
  static constexpr uint32_t kRemoveFromAuxZone = 2;
  static constexpr uint32_t kRemoveFromTagGroups = 4;

  KtSoundSystem() = default;
  virtual ~KtSoundSystem() = default;
  KtSoundSystem(const KtSoundSystem&) = delete;
  KtSoundSystem& operator=(const KtSoundSystem&) = delete;

  [[nodiscard]] virtual KtErrorCode update(float dt) = 0;
  // Asynchronous: 0 once asked (the callback tells the outcome), 22 when loaded or pending, 1 when refused.
  [[nodiscard]] virtual KtErrorCode loadBank(const char* name, const char* poolName, const KtSoundBankCallback& callback,
                                             uint32_t cookie, uint32_t* bankId) = 0;
  [[nodiscard]] KtErrorCode unloadBankByName(const char* name, const KtSoundBankCallback& callback, uint32_t cookie);
  // Asynchronous: 0 once asked, 6 for a bank without a record.
  [[nodiscard]] virtual KtErrorCode unloadBank(uint32_t bankId, const KtSoundBankCallback& callback,
                                               uint32_t cookie) = 0;
  bool isBankLoadedByName(const char* name) { return isBankLoaded(getId(name)); }
  virtual bool isBankLoaded(uint32_t bankId) = 0;
  // Null from index 8 on.
  virtual KtSoundListener* getListener(uint32_t index) = 0;
  [[nodiscard]] virtual KtErrorCode createSoundObject(const char* name, const KtSoundObjectOptions& options,
                                                      KtSoundObject** out) = 0;
  [[nodiscard]] virtual KtErrorCode destroySoundObject(KtSoundObject** object, uint32_t flags) = 0;
  virtual KtSoundSpeedTracker* getSpeedTracker() = 0;
  virtual KtSoundAuxZones* getAuxZones() = 0;
  virtual KtSoundTagGroups* getTagGroups() = 0;
  virtual KtSoundMemoryManager* getMemoryManager() = 0;
  // The kit's id of a name (FNV-1 over the lowered name), 0 for an empty name.
  virtual uint32_t getId(const char* name);
  [[nodiscard]] virtual KtErrorCode initialise(const KtSoundSystemConfig& config) = 0;
  [[nodiscard]] virtual KtErrorCode terminate() = 0;
  // True for the kit implementation, false for the do-nothing system.
  virtual bool isKit() const { return false; }

  // The allocator create and destroy use.
  static void setFactoryAllocator(KtIAllocPool* pool);
  // The kit system, the do-nothing system when the kit cannot start, or null.
  static KtSoundSystem* create(const KtSoundSystemConfig& config);
  // terminate, destruct, free; the pointer becomes null.
  static void destroy(KtSoundSystem*& system);
};
