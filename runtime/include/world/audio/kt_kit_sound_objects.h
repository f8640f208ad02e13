// Sound objects and listeners over the sound kit, and the do-nothing ones of the null system.
#pragma once

#include "world/audio/kt_sound_system.h"

#include <cstdint>

// Declares two interchangeable families of listeners and sound objects behind the same base
// interfaces. The kit family carries a pointer to the sound kit and declares an override for every
// abstract operation, while the null family answers with fixed results and ignores its arguments.
// Code that holds only base pointers can therefore run the same calls against either one. Two
// result conventions meet here: methods returning int32_t give kit codes, where 1 is success, and
// those returning KtErrorCode give engine codes, where 0 is success.
class KtSoundKit;
struct KtSoundKitPosition;

class KtKitSoundListener : public KtSoundListener {
public:
  KtKitSoundListener(uint32_t index, KtSoundKit* kit) : KtSoundListener(index), m_kit(kit) {}
  int32_t setPosition(const KtVector3& position, const KtVector3& front, const KtVector3& top) override;
  int32_t setSpatialized(bool spatialized) override;

private:
  // Not owned: the class declares no destructor and never deletes the kit, so the kit has to
  // outlive any call made through this pointer.
  KtSoundKit* m_kit;
};

// The address doubles as the kit id, so an object must stay where it was constructed while the kit
// knows it, and its id may come back once the memory is reused. Storage supplied by hand, as for
// placement new, must be aligned to 16 bytes.
class alignas(16) KtKitSoundObject : public KtSoundObject {
public:
  KtKitSoundObject(KtIAllocPool* allocator, KtSoundKit* kit) : KtSoundObject(allocator), m_kit(kit) {}
  // The kit's game-object id: the object's address.
  uint64_t id() const { return reinterpret_cast<uintptr_t>(this); }

  KtErrorCode postEvent(uint32_t eventId, uint32_t* playingId, KtSoundEventCallback* callback, uint32_t cookie,
                        bool needPlayPosition) override;
  KtErrorCode getPlayPosition(const uint32_t* playingId, uint32_t& positionMs) override;
  KtErrorCode seekOnEvent(uint32_t eventId, int32_t positionMs) override;
  int32_t stopAll() override;
  int32_t setSwitch(uint32_t groupId, uint32_t stateId) override;
  int32_t setParameter(uint32_t parameterId, float value) override;
  KtErrorCode setPosition(const KtVector3& position, const KtVector3& orientation) override;
  KtErrorCode setMultiplePositions(const KtVector3* positions, uint32_t count, bool multiDirections) override;
  KtErrorCode setMultiplePositionsOriented(const KtVector3* positions, const KtVector3* orientations, uint32_t count,
                                           bool multiDirections) override;
  KtErrorCode setMultipleTransforms(const KtMatrix4* transforms, uint32_t count, bool multiDirections) override;
  KtErrorCode setAttenuationScale(float scale) override;
  KtErrorCode setActiveListeners(KtSoundListener* const* listeners, uint32_t count) override;
  void cancelCallbacks(const uint32_t* playingId) override;
  KtErrorCode setAuxSends(const KtSoundAuxSend* sends, uint32_t count) override;

private:
  KtErrorCode setMultiple(const KtVector3* positions, const KtVector3* orientations, const KtMatrix4* transforms,
                          uint32_t count, bool multiDirections);
  KtErrorCode sendPositions(const KtSoundKitPosition* positions, uint32_t count, bool multiDirections);

  KtSoundKit* m_kit;
};

class KtNullSoundListener : public KtSoundListener {
public:
  using KtSoundListener::KtSoundListener;
  // The stored position is not updated, so getPosition keeps returning its initial value whatever
  // is passed here.
  int32_t setPosition(const KtVector3&, const KtVector3&, const KtVector3&) override { return 1; }
  int32_t setSpatialized(bool) override { return 1; }
};

// Posts nothing and keeps no position.
class alignas(16) KtNullSoundObject : public KtSoundObject {
public:
  using KtSoundObject::KtSoundObject;
  // Reports success without writing playingId or calling the callback. A caller must initialise
  // its id beforehand and must not wait for onPosted or onEndOfEvent.
  KtErrorCode postEvent(uint32_t, uint32_t*, KtSoundEventCallback*, uint32_t, bool) override { return 0; }
  KtErrorCode getPlayPosition(const uint32_t* playingId, uint32_t& positionMs) override;
  KtErrorCode seekOnEvent(uint32_t, int32_t) override { return 0; }
  int32_t stopAll() override { return 1; }
  int32_t setSwitch(uint32_t, uint32_t) override { return 1; }
  int32_t setParameter(uint32_t, float) override { return 1; }
  KtErrorCode setPosition(const KtVector3&, const KtVector3&) override { return 0; }
  // Arguments are not checked: a null array or count 0 gives 0 here, where the interface documents
  // 22.
  KtErrorCode setMultiplePositions(const KtVector3*, uint32_t, bool) override { return 0; }
  KtErrorCode setMultiplePositionsOriented(const KtVector3*, const KtVector3*, uint32_t, bool) override { return 0; }
  KtErrorCode setMultipleTransforms(const KtMatrix4*, uint32_t, bool) override { return 0; }
  KtErrorCode setAttenuationScale(float) override { return 0; }
  KtErrorCode setActiveListeners(KtSoundListener* const*, uint32_t) override { return 0; }
  // Nothing to cancel, since postEvent drops the callback instead of keeping it.
  void cancelCallbacks(const uint32_t*) override {}
  KtErrorCode setAuxSends(const KtSoundAuxSend*, uint32_t) override { return 0; }
};
