// The kart state tests set to build a scenario that driving would take long to reach (a boost
// half run, a bubble raised, a kart held), and read where the kart shows it to no one else.
#pragma once

#include "kart/kart.h"

// Each reads a const kart and writes a mutable one.
struct KartTestAccess {
  // K is deduced as Kart or const Kart, and auto& takes its constness from the member expression,
  // so this one body yields a read-only reference for a const kart and a writable one otherwise.
  // The member is looked up when a test first uses the accessor, so a renamed kart member shows up
  // at that use and not in this header. The result refers into the kart and dies with it, so don't
  // keep one across KartTestWorld::remove.
  template <class K> static auto& aiActive(K& k) { return k.aiActive; }
  template <class K> static auto& aimAssist(K& k) { return k.aimAssist; }
  template <class K> static auto& aimTarget(K& k) { return k.aimTarget; }
  template <class K> static auto& animationLowDetail(K& k) { return k.animationLowDetail; }
  template <class K> static auto& animationVisible(K& k) { return k.animationVisible; }
  template <class K> static auto& attachments(K& k) { return k.attachments; }
  // Writing through an accessor changes that one member and runs none of the kart's own code. The
  // boost spans several members, so a test that wants a boost half run must set each one the code
  // under test reads to values that agree, such as the elapsed time with the countdown.
  template <class K> static auto& boostCountdown(K& k) { return k.boostCountdown; }
  template <class K> static auto& boostElapsed(K& k) { return k.boostElapsed; }
  template <class K> static auto& boostFullElapsed(K& k) { return k.boostFullElapsed; }
  template <class K> static auto& boostHeld(K& k) { return k.boostHeld; }
  template <class K> static auto& boostStrength(K& k) { return k.boostStrength; }
  template <class K> static auto& boostType(K& k) { return k.boostType; }
  // Active, kind and visible are three separate members; setting one leaves the other two as they
  // were.
  template <class K> static auto& bubbleActive(K& k) { return k.bubbleActive; }
  template <class K> static auto& bubbleKind(K& k) { return k.bubbleKind; }
  template <class K> static auto& bubbleVisible(K& k) { return k.bubbleVisible; }
  template <class K> static auto& cameraDistance(K& k) { return k.cameraDistance; }
  template <class K> static auto& controlsEnabled(K& k) { return k.controlsEnabled; }
  template <class K> static auto& dematerialised(K& k) { return k.dematerialised; }
  template <class K> static auto& forceOffRoad(K& k) { return k.forceOffRoad; }
  template <class K> static auto& gameObject(K& k) { return k.gameObject; }
  template <class K> static auto& groundTime(K& k) { return k.groundTime; }
  template <class K> static auto& heldBy(K& k) { return k.heldBy; }
  template <class K> static auto& hideCounter(K& k) { return k.hideCounter; }
  template <class K> static auto& hitReaction(K& k) { return k.hitReaction; }
  template <class K> static auto& hitReactionTime(K& k) { return k.hitReactionTime; }
  template <class K> static auto& hornCooldown(K& k) { return k.hornCooldown; }
  template <class K> static auto& hornMuted(K& k) { return k.hornMuted; }
  template <class K> static auto& inViewport(K& k) { return k.inViewport; }
  template <class K> static auto& lastBoostRequest(K& k) { return k.lastBoostRequest; }
  template <class K> static auto& lastDistance(K& k) { return k.lastDistance; }
  template <class K> static auto& lastKartContactTime(K& k) { return k.lastKartContactTime; }
  template <class K> static auto& lastSafeTransform(K& k) { return k.lastSafeTransform; }
  template <class K> static auto& lastStepTime(K& k) { return k.lastStepTime; }
  template <class K> static auto& lastWallContactTime(K& k) { return k.lastWallContactTime; }
  template <class K> static auto& model(K& k) { return k.model; }
  template <class K> static auto& objectKey(K& k) { return k.objectKey; }
  template <class K> static auto& objectScale(K& k) { return k.objectScale; }
  template <class K> static auto& offRoad(K& k) { return k.offRoad; }
  template <class K> static auto& overtake(K& k) { return k.overtake; }
  template <class K> static auto& pickupsBlocked(K& k) { return k.pickupsBlocked; }
  template <class K> static auto& queuedBoostType(K& k) { return k.queuedBoostType; }
  template <class K> static auto& raceStarted(K& k) { return k.raceStarted; }
  template <class K> static auto& rig(K& k) { return k.rig; }
  template <class K> static auto& skinning(K& k) { return k.skinning; }
  template <class K> static auto& slipstreamTime(K& k) { return k.slipstreamTime; }
  template <class K> static auto& slipstreaming(K& k) { return k.slipstreaming; }
  // The jump's active flag, duration and spline are also written one by one. Set the duration and
  // the spline before a step runs with the flag on, or that step sees the values left from before.
  template <class K> static auto& splineJumpActive(K& k) { return k.splineJumpActive; }
  template <class K> static auto& splineJumpDuration(K& k) { return k.splineJumpDuration; }
  template <class K> static auto& splineJumpSpline(K& k) { return k.splineJumpSpline; }
  // Assigning here replaces the whole word. To change one flag and keep the others, combine it
  // with the value already there.
  template <class K> static auto& stateFlagWord(K& k) { return k.stateFlagWord; }
  template <class K> static auto& steeringReversed(K& k) { return k.steeringReversed; }
  template <class K> static auto& stepSerial(K& k) { return k.stepSerial; }
  template <class K> static auto& touchingMover(K& k) { return k.touchingMover; }
  template <class K> static auto& trace(K& k) { return k.trace; }
  template <class K> static auto& useConsumed(K& k) { return k.useConsumed; }
  template <class K> static auto& useCount(K& k) { return k.useCount; }
  // The kart system's latched device readings (a system with no device handlers latches zeros).
  template <class S> static auto& deviceReadings(S& s) { return s.m_deviceReadings; }
  // This accessor and the one before it take the kart system instead of a kart; the parameter type
  // is a bare template, so the m_ member decides what can be passed.
  template <class S> static auto& drawsScenes(S& s) { return s.m_drawsScenes; }
  template <class K> static auto& useHeld(K& k) { return k.useHeld; }
  template <class K> static auto& visualOrientation(K& k) { return k.visualOrientation; }
  template <class K> static auto& visualUp(K& k) { return k.visualUp; }
  template <class K> static auto& wrongWayTime(K& k) { return k.wrongWayTime; }
};

// The transform with its position replaced (its orientation kept): where a test puts a kart.
inline KtMatrix4 withPosition(KtMatrix4 transform, const KtVector4& position) {
  // The matrix came in by value, so the caller's copy is untouched. Column 3 holds the position
  // and all four components are copied, so pass w as 1 for a point: {4, 1, -3, 1} puts the kart at
  // x 4, y 1, z -3.
  transform.col[3] = position;
  return transform;
}
// Starts from the kart's present orientation. The result is a new matrix and the kart doesn't move
// until the caller applies it; the world transform pointer is dereferenced unchecked, so the kart
// must have one.
inline KtMatrix4 withPosition(const Kart& kart, const KtVector4& position) { return withPosition(*kart.getWorldTransform(), position); }
