// The event-select page's tunable values: the index each is kept under and its game-value name.
// Shared by the page's source files only.
#pragma once

#include <cstdint>

namespace event_select_values {
// Gives each tunable value of the event-select page a small index and pairs it with a name string.
// Value numbers the entries from 0 and ends in kCount, which is no value itself but the number of
// them, 65, and so the size for a table with one slot per value. kNames holds the names in the
// same order, so one index serves both. The enum is unscoped, so an enumerator indexes an array
// without a cast. Inserting or moving an entry renumbers those after it, so code should use the
// enumerators and not store or write the bare numbers.
enum Value : int32_t {
  kFriction, kThresholdSpeed, kMaxIncline, kAbsMaxIncline, kSpringConstant, kClampSpeed, kSnapAzimuth, kSnapInclination,
  kEventCardTransTime, kChangeEventTime, kBounceAngle, kChangeEventBounceRatio, kPopPinsOnPinTime, kPopPinsOnStaggerTime,
  kWiggleLength, kWiggleCooldown, kSpinsScreenTransition, kScreenTransitionTime, kScreenTransitionGlobeBounce,
  kGlobeBounceTimeDelay, kMultiplayerScreenStagger, kMultiplayerPillTransitionTime, kCardOnGlobeDelay, kCardOnCardOnTime,
  kCardOnGlobeOnTime, kCardOffCardOffTime, kCardOffCardDelay, kOffRightCardDelay, kOffLeftGlobeDelay, kOffLeftCardOffTime,
  kOffLeftGlobeOffTime, kChangeLicenceTime, kCupSwitchTransition, kCupSelectCooldown, kStarAwardTime, kStarAwardDelay,
  kCeremonyAlphaOn, kCeremonyTransition, kCeremonyHold, kCeremonyCount, kCeremonyRays, kCeremonyFlash, kCeremonyAlphaOff,
  kAudioVerticalSpeedMin, kAudioVerticalSpeedMax, kAudioVerticalInfluenceMin, kAudioVerticalInfluenceMax,
  kAudioHorizontalSpeedMax, kAudioSpeedModifier, kPinMinDistance, kPinMaxScale, kAngleToRemainFullScale, kPinScaleAtEdge,
  kXRatioBehindGlobe, kBounceMin, kBounceMax, kBounceTime, kPinsHideTime, kBossLockedDesaturation, kBossLockedLightness,
  kBossLockedOverlay, kShowLicenceBarTime, kCupArrowSpeed, kUpgradeButtonShowTime, kDailyInactiveAlpha, kCount
};

// Position is the only link to Value, so a new name must go in at the same place as its
// enumerator: kFriction is 0 and finds the friction name, kAudioVerticalSpeedMin is 43 and finds
// audio.globe.verticalSpeedMin. The compiler rejects a name too many, but one too few only leaves
// a null pointer at the end, and two swapped names go unnoticed. The strings mix underscores and
// capitals, and six begin with audio.globe, so they cannot be built from the enumerators and must
// be kept letter for letter. Being inline, the table is one object however many source files
// include it.
inline const char* const kNames[kCount] = {
    "ui.mp_event_select.friction", "ui.mp_event_select.threshold_speed", "ui.mp_event_select.max_incline",
    "ui.mp_event_select.abs_max_incline", "ui.mp_event_select.spring_constant", "ui.mp_event_select.clamp_speed",
    "ui.mp_event_select.snap_event_azimuth_adjustment", "ui.mp_event_select.snap_event_inclination_adjustment",
    "ui.mp_event_select.event_card_trans_time", "ui.mp_event_select.change_event_time", "ui.mp_event_select.bounce_angle",
    "ui.mp_event_select.change_event_bounce_ratio", "ui.mp_event_select.popPinsOnPinTime",
    "ui.mp_event_select.popPinsOnStaggerTime", "ui.mp_event_select.eventPinWiggleLength",
    "ui.mp_event_select.eventPinWiggleCooldown", "ui.mp_event_select.numberOfSpinsScreenTransition",
    "ui.mp_event_select.screenTransitionTime", "ui.mp_event_select.screenTransitionGlobeBounce",
    "ui.mp_event_select.screenTransitionGlobeBounceTimeDelay", "ui.mp_event_select.multiplayerScreenStagger",
    "ui.mp_event_select.multiplayerPillTransitionTime", "ui.mp_event_select.eventCardOnTransitionGlobeDelay",
    "ui.mp_event_select.eventCardOnTransitionCardOnTime", "ui.mp_event_select.eventCardOnTransitionGlobeOnTime",
    "ui.mp_event_select.eventCardOffTransitionCardOffTime", "ui.mp_event_select.eventCardOffTransitionCardDelay",
    "ui.mp_event_select.cardAndGlobeOffRightCardDelay", "ui.mp_event_select.cardAndGlobeOffLeftGlobeDelay",
    "ui.mp_event_select.cardAndGlobeOffLeftCardOffTime", "ui.mp_event_select.cardAndGlobeOffLeftGlobeOffTime",
    "ui.mp_event_select.changeLicenceTime", "ui.mp_event_select.cupSwitchTransition",
    "ui.mp_event_select.cupSelectCooldown", "ui.mp_event_select.starAwardTime", "ui.mp_event_select.starAwardDelay",
    "ui.mp_event_select.trophyCeremony.alphaOnTime", "ui.mp_event_select.trophyCeremony.transitionDuration",
    "ui.mp_event_select.trophyCeremony.holdTrophyTime", "ui.mp_event_select.trophyCeremony.countTime",
    "ui.mp_event_select.trophyCeremony.raysAlphaTime", "ui.mp_event_select.trophyCeremony.flashDuration",
    "ui.mp_event_select.trophyCeremony.alphaOffTime", "audio.globe.verticalSpeedMin", "audio.globe.verticalSpeedMax",
    "audio.globe.verticalInfluenceMin", "audio.globe.verticalInfluenceMax", "audio.globe.horizontalSpeedMax",
    "audio.globe.speedModifier", "ui.mp_event_select.pin_min_distance", "ui.mp_event_select.eventPinMaxScale",
    "ui.mp_event_select.angleToRemainFullScale", "ui.mp_event_select.eventPinScaleAtEdge",
    "ui.mp_event_select.xRatioBehindGlobeToStartHiding", "ui.mp_event_select.current_event_bounce_min",
    "ui.mp_event_select.current_event_bounce_max", "ui.mp_event_select.current_event_bounce_time",
    "ui.mp_event_select.pinsHideTime", "ui.mp_event_select.bossLockedDesaturation",
    "ui.mp_event_select.bossLockedLightness", "ui.mp_event_select.bossLockedOverlay",
    "ui.mp_event_select.showLicenceBarTime", "ui.mp_event_select.cupArrowSpeed",
    "ui.mp_event_select.upgradeButtonShowTime", "ui.mp_event_select.dailyChallengeInactiveAlpha"};
} // namespace event_select_values
