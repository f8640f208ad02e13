// The karts' answers to the areas below them: KartView over Kart and the kart system.
#pragma once

#include "framework/kart_view.h"

// Lets lower-level code query and change karts through virtual calls, without including the Kart
// class. Callers first get a Kart pointer from one of the lookups, check it, and then pass the
// kart by reference to the other methods. The class holds no data, so one shared instance can
// serve every caller. That is also why even the changing methods are const: what they alter is the
// kart they are given or the kart system, not the view.
class KartStateView final : public KartView {
public:
  // Makes the one view the process's; the first kart or kart system calls it.
  static void install();

  // These methods start from an index or an object instead of a kart reference. The Kart pointers
  // among their results can be null and must be checked before use below.
  int32_t kartCount() const override;
  Kart* kartAt(int32_t index) const override;
  Kart* focusKart() const override;
  Kart* kartOn(KtGameComponentHierarchy* object) const override;
  // Gives callers the type record that component searches take, so they can look for a kart
  // without seeing its class.
  const KtObjectTypeInfo* kartType() const override;
  uint32_t netIndexOf(const Kart* kart) const override;
  Kart* kartByNetIndex(uint32_t index) const override;
  void setDriverActive(int32_t index, bool active) const override;

  // From here to primarySoundOf the kart is a const reference: the caller vouches that it exists,
  // and no method tests for it.
  Entrant* entrantOf(const Kart& kart) const override;
  int32_t indexOf(const Kart& kart) const override;
  const uint8_t* objectKeyOf(const Kart& kart) const override;
  // Returned by reference, so it follows later changes to the kart's matrix; copy it to keep the
  // present value. The two body queries below return copies.
  const KtMatrix4& worldTransformOf(const Kart& kart) const override;
  KtMatrix4 bodyTransformOf(const Kart& kart) const override;
  KtVector4 bodyVelocityOf(const Kart& kart) const override;
  const KtVector4& velocityOf(const Kart& kart) const override;
  float throttleOf(const Kart& kart) const override;
  KtPhysicsWorld* physicsWorldOf(const Kart& kart) const override;
  bool isLocal(const Kart& kart) const override;
  bool isRaceOver(const Kart& kart) const override;
  bool hasFinished(const Kart& kart) const override;
  int32_t raceFlowStateOf(const Kart& kart) const override;
  int32_t positionOf(const Kart& kart) const override;
  int32_t lapOf(const Kart& kart) const override;
  float lapDistanceOf(const Kart& kart) const override;
  TrackSpaceVolume* currentVolumeOf(const Kart& kart) const override;
  TrackSpaceVolume* artVolumeOf(const Kart& kart) const override;
  // Null when the kart's current track volume supplies no camera, so callers need a fallback of
  // their own.
  KtWorldObjectRecord* routeCameraOf(const Kart& kart) const override;
  int32_t classIndexOf(const Kart& kart) const override;
  float classBlendOf(const Kart& kart) const override;
  float speedRatioOf(const Kart& kart) const override;
  int32_t activeBoostOf(const Kart& kart, float* fullElapsed, float* timeLeft) const override;
  uint32_t boostTypeOf(const Kart& kart) const override;
  bool boostStarted(const Kart& kart) const override;
  bool isInAir(const Kart& kart) const override;
  bool isGhosted(const Kart& kart) const override;
  bool isHeld(const Kart& kart) const override;
  bool isNetGhost(const Kart& kart) const override;
  bool isDematerialised(const Kart& kart) const override;
  bool isPositionAdvanceActive(const Kart& kart) const override;
  bool isSlipstreaming(const Kart& kart) const override;
  float fuelOf(const Kart& kart) const override;
  float damageRatioOf(const Kart& kart) const override;
  bool isAudioActive(const Kart& kart) const override;
  AudioSoundObject* primarySoundOf(const Kart& kart) const override;

  // Most methods from here on take a mutable kart, because they change its state or hand out a
  // part that can be changed.
  void setEntrantOf(Kart& kart, Entrant* entrant, bool linkNew, bool unlinkOld) const override;
  void setAudioActive(Kart& kart, bool active) const override;
  void setBodiesRayQueryable(Kart& kart, uint32_t flag) const override;
  void pushBackFromMover(Kart& kart, const KtVector4& moverPosition, float strength) const override;
  void applyMoverSlowdown(Kart& kart) const override;
  void setTouchingMover(Kart& kart, bool touching) const override;
  IParentTransformListener* platformRiderOf(Kart& kart) const override;
  // The exception in this group: it only reads, and returns its answer through two references and
  // a bool.
  bool heldPowerupOf(const Kart& kart, int32_t& kind, int32_t& count) const override;
  void setHeldCount(Kart& kart, int32_t count) const override;
  void clearHeldPowerup(Kart& kart) const override;
  void applyImpulse(Kart& kart, const KtVector4& impulse) const override;
  void applyDamage(Kart& kart, float amount, int32_t kind, const Kart* source) const override;
  // The one changing call that reports back; its result is the damage module's own answer.
  bool repair(Kart& kart, float amount) const override;
  void applyBoost(Kart& kart, uint32_t type) const override;
  void resetTo(Kart& kart, const KtMatrix4& transform) const override;
};
