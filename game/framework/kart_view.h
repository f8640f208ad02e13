// How the areas below the karts read a kart and the kart list, and the few things they ask of a
// kart, without its class: game/kart answers, installed by the first kart or kart system.
#pragma once

#include "base/math/kt_matrix4.h"

#include <cstdint>

struct AudioSoundObject;
class Entrant;
class IParentTransformListener;
class Kart;
class KtGameComponentHierarchy;
class KtPhysicsWorld;
class KtWorldObjectRecord;
class TrackSpaceVolume;
struct KtObjectTypeInfo;

class KartView {
public:
  // The network index that names no kart.
  static constexpr uint32_t kNoKart = 12;

  // The karts' view; null while no kart and no kart system was ever made (then there are none).
  static const KartView* get() { return s_instance; }
  static void install(const KartView* view) { s_instance = view; }
  // The list's reads that need no view: no kart, no index.
  static int32_t count() { return s_instance != nullptr ? s_instance->kartCount() : 0; }
  static Kart* at(int32_t index) { return s_instance != nullptr ? s_instance->kartAt(index) : nullptr; }
  static uint32_t netIndex(const Kart* kart) { return kart != nullptr && s_instance != nullptr ? s_instance->netIndexOf(kart) : kNoKart; }
  static Kart* byNetIndex(uint32_t index) { return s_instance != nullptr ? s_instance->kartByNetIndex(index) : nullptr; }
  static Kart* on(KtGameComponentHierarchy* object) { return s_instance != nullptr ? s_instance->kartOn(object) : nullptr; }

  // The kart list in index order (the process's kart system's; empty without one).
  virtual int32_t kartCount() const = 0;
  // Null past the list.
  virtual Kart* kartAt(int32_t index) const = 0;
  // The kart the game looks at when no viewport shows one; null when none.
  virtual Kart* focusKart() const = 0;
  // The kart component of a game object; null when it has none.
  virtual Kart* kartOn(KtGameComponentHierarchy* object) const = 0;
  virtual const KtObjectTypeInfo* kartType() const = 0;
  // The network index of a kart (kNoKart: none) and the kart of an index (null: none).
  virtual uint32_t netIndexOf(const Kart* kart) const = 0;
  virtual Kart* kartByNetIndex(uint32_t index) const = 0;
  // The AI driver of the kart at index drives or stops (nothing without an AI manager).
  virtual void setDriverActive(int32_t index, bool active) const = 0;

  // One kart's state, as the kart keeps it.
  virtual Entrant* entrantOf(const Kart& kart) const = 0;
  virtual int32_t indexOf(const Kart& kart) const = 0;
  // The 16-byte key of the kart's world object (cameras find their kart by it).
  virtual const uint8_t* objectKeyOf(const Kart& kart) const = 0;
  // The transform as shown, and the physics body's transform and velocity.
  virtual const KtMatrix4& worldTransformOf(const Kart& kart) const = 0;
  virtual KtMatrix4 bodyTransformOf(const Kart& kart) const = 0;
  virtual KtVector4 bodyVelocityOf(const Kart& kart) const = 0;
  // The handling's velocity and throttle.
  virtual const KtVector4& velocityOf(const Kart& kart) const = 0;
  virtual float throttleOf(const Kart& kart) const = 0;
  virtual KtPhysicsWorld* physicsWorldOf(const Kart& kart) const = 0;
  virtual bool isLocal(const Kart& kart) const = 0;
  // The race is over for the kart (the race flow's word), and the kart crossed its finish.
  virtual bool isRaceOver(const Kart& kart) const = 0;
  virtual bool hasFinished(const Kart& kart) const = 0;
  // The race flow's state (4 while the race runs); 0 without a race manager.
  virtual int32_t raceFlowStateOf(const Kart& kart) const = 0;
  virtual int32_t positionOf(const Kart& kart) const = 0;
  virtual int32_t lapOf(const Kart& kart) const = 0;
  virtual float lapDistanceOf(const Kart& kart) const = 0;
  virtual TrackSpaceVolume* currentVolumeOf(const Kart& kart) const = 0;
  virtual TrackSpaceVolume* artVolumeOf(const Kart& kart) const = 0;
  // The post-event camera linked to the kart's current route section; null when none.
  virtual KtWorldObjectRecord* routeCameraOf(const Kart& kart) const = 0;
  virtual int32_t classIndexOf(const Kart& kart) const = 0;
  virtual float classBlendOf(const Kart& kart) const = 0;
  virtual float speedRatioOf(const Kart& kart) const = 0;
  // 1 while a boost runs, writing its full-strength time and time left to non-null outputs.
  virtual int32_t activeBoostOf(const Kart& kart, float* fullElapsed, float* timeLeft) const = 0;
  virtual uint32_t boostTypeOf(const Kart& kart) const = 0;
  // A boost started this frame.
  virtual bool boostStarted(const Kart& kart) const = 0;
  virtual bool isInAir(const Kart& kart) const = 0;
  virtual bool isGhosted(const Kart& kart) const = 0;
  // A weapon holds the kart.
  virtual bool isHeld(const Kart& kart) const = 0;
  virtual bool isNetGhost(const Kart& kart) const = 0;
  virtual bool isDematerialised(const Kart& kart) const = 0;
  virtual bool isPositionAdvanceActive(const Kart& kart) const = 0;
  virtual bool isSlipstreaming(const Kart& kart) const = 0;
  virtual float fuelOf(const Kart& kart) const = 0;
  virtual float damageRatioOf(const Kart& kart) const = 0;
  virtual bool isAudioActive(const Kart& kart) const = 0;
  virtual AudioSoundObject* primarySoundOf(const Kart& kart) const = 0;

  // What the areas below ask of a kart.
  // The kart's side of its entrant link (Kart::setEntrant): the entrants' records keep both sides.
  virtual void setEntrantOf(Kart& kart, Entrant* entrant, bool linkNew, bool unlinkOld) const = 0;
  virtual void setAudioActive(Kart& kart, bool active) const = 0;
  // The kart's own boxes leave ray queries (0) or take part again (1).
  virtual void setBodiesRayQueryable(Kart& kart, uint32_t flag) const = 0;
  // A mover's push back, its slow-down, and its touch for the frame.
  virtual void pushBackFromMover(Kart& kart, const KtVector4& moverPosition, float strength) const = 0;
  virtual void applyMoverSlowdown(Kart& kart) const = 0;
  virtual void setTouchingMover(Kart& kart, bool touching) const = 0;
  // What carries the kart on a moving platform.
  virtual IParentTransformListener* platformRiderOf(Kart& kart) const = 0;
  // The power-up held (false: none) and how many; setHeldCount changes only the count.
  virtual bool heldPowerupOf(const Kart& kart, int32_t& kind, int32_t& count) const = 0;
  virtual void setHeldCount(Kart& kart, int32_t count) const = 0;
  virtual void clearHeldPowerup(Kart& kart) const = 0;
  virtual void applyImpulse(Kart& kart, const KtVector4& impulse) const = 0;
  virtual void applyDamage(Kart& kart, float amount, int32_t kind, const Kart* source) const = 0;
  // True when the repair did something.
  virtual bool repair(Kart& kart, float amount) const = 0;
  virtual void applyBoost(Kart& kart, uint32_t type) const = 0;
  // Back to rest at transform (a debug camera's placing).
  virtual void resetTo(Kart& kart, const KtMatrix4& transform) const = 0;

protected:
  ~KartView() = default;

private:
  static inline const KartView* s_instance = nullptr;
};
