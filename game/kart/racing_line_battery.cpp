// The racing-line battery point: charge sources and their smoothing, the charge, its levels and
// release, the straightness ahead, and the battery model's visibility and shader parameters.
#include "kart/racing_line_battery.h"

#include "base/app/kt_application.h"
#include "base/core/kt_log.h"
#include "framework/analytics_events.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "race_mode_state.h"
#include "track/effects/attachment_helper.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils_material.h"
#include "ui/utils/utils_text.h"

#include <cmath>

namespace {
// Each update measures the track ahead, picks a charge source from the kart's state, smooths it,
// steps the charge and its sounds, answers a drop request and refreshes the battery model last.
// The highest charge reached, not the current one, decides the level, so a level survives draining
// until the charge is almost gone. The charge step and the release write the battery's state, and
// the model update turns it into a placement and shader values. Initialising must come first,
// since an update without a kart does nothing.
bool isBatteryBoost(uint32_t type) { return type == 0x14000001u || type == 0x14000002u || type == 0x14000004u; }

// The header leads the struct, so the bus gets the whole message through a pointer to it, and the
// size passed covers the fields behind it. Without a bus nothing is sent.
void postCharged(Kart* kart, int32_t level, int32_t source) {
  if (MessageSystem* bus = MessageSystem::get()) {
    struct {
      MessageRecord header;
      Kart* kart;
      int32_t level;
      int32_t source;
    } message{{}, kart, level, source};
    bus->post(&message.header, "DRIFTBOOSTCHARGED", sizeof(message));
  }
}

// A zero-length vector counts as parallel (1), which avoids dividing by zero and keeps a
// degenerate transform from reading as a bend.
float unitDot(const KtVector4& a, const KtVector4& b) {
  const float na = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), nb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
  return na > 0.0f && nb > 0.0f ? (a.x * b.x + a.y * b.y + a.z * b.z) / (na * nb) : 1.0f;
}

// The "colour" of the boost state of a level, as four bytes from the lowest.
uint32_t stateColour(int32_t level) {
  static constexpr const char* kStates[4] = {"noBoost", "shortBoost", "mediumBoost", "longBoost"};
  GameValueCollection states(GameValueDatabase::instance(), "racingline", "state");
  // The mask keeps the index within the four names, whatever level is passed.
  const GameValueEntry* entry = states.findInstanceByName(kStates[level & 3]).getField("colour");
  const uint32_t* colour = GameValueColour::getColour(entry->value);
  return colour != nullptr ? *colour : static_cast<uint32_t>(GameValueInt::read(entry->value));
}
} // namespace

// Reads through kart unchecked, so callers must hold one. The three threshold getters below test
// it themselves and answer 0 without a kart.
float RacingLineBatteryPoint::param(int32_t slot) const { return kart->getParameters().getFloat(static_cast<KartParam::Slot>(slot)); }
float RacingLineBatteryPoint::getLowThreshold() const { return kart != nullptr ? param(KartParam::driftboost_DBP_lowBoostThreshold) : 0.0f; }
float RacingLineBatteryPoint::getMediumThreshold() const {
  return kart != nullptr ? param(KartParam::driftboost_DBP_mediumBoostThreshold) : 0.0f;
}
float RacingLineBatteryPoint::getHighThreshold() const { return kart != nullptr ? param(KartParam::driftboost_DBP_highBoostThreshold) : 0.0f; }

void RacingLineBatteryPoint::sound(int32_t a, int32_t b) {
  if (kart != nullptr) kart->getAudio().postEvent(a, b, KartAudio::kNone, KartAudio::kNone, 7, 2, 3);
}

void RacingLineBatteryPoint::initialise(Kart& owner) {
  kart = &owner;
  chargePerk = Entrant::resolvePerkValue("drift.multiplier_charge");
  dischargePerk = Entrant::resolvePerkValue("drift.multiplier_discharge");
  battery.level = 0;
  battery.fill = 0.0f;
  battery.visible = battery.shown = false;
  battery.position = KtVector4{0.0f, 0.0f, 0.0f, 1.0f};
  // Starting from the kart's own orientation leaves the smoothing in updateModel nothing to swing
  // through on the first frame shown.
  battery.orientation = owner.visualOrientation;
  findAttachPoint();
  createModel();
  battery.localPlayer = owner.getEntrant() != nullptr && owner.getEntrant()->player != nullptr && owner.getEntrant()->player->remote == 0;
}

void RacingLineBatteryPoint::findAttachPoint() {
  attachPoint = kart != nullptr && kart->attachments != nullptr ? kart->attachments->findPointIndex("battery_point") : -1;
}

void RacingLineBatteryPoint::createModel() {
  if (battery.object.exists()) return;  // once per kart
  const Player* player = kart->getEntrant() != nullptr ? kart->getEntrant()->player : nullptr;
  const int32_t assist = static_cast<int32_t>(KartParameterTable::readNamed("racingline.global.batteryBoostPlayAssistID"));
  // The boosted model needs a performance tier above 0 and a local player with the play assist; in
  // all other cases the standard one is used.
  const bool boosted = KtApplication::performanceTier() > 0 && player != nullptr && player->remote == 0 && player->hasPlayAssist(assist);
  const GameValueEntry* name = GameValueDatabase::findValue(boosted ? "racingline.global.boostBatteryURI" : "racingline.global.standardBatteryURI");
  battery.uri = Utils::md5NameHash(name != nullptr ? GameValueString::read(name->value) : "");
  const KartSystem* system = KartSystem::get();
  KtWorldObjectControlModule* control = system != nullptr ? system->worldObjectControl : nullptr;
  if (control == nullptr) return;  // fixtures without world objects keep the recorded model only
  if (battery.object.spawn(control, "RaceLineBattery", battery.uri) != 0) {
    KtLog::warning("GAME", "Kart %d: no racing-line battery model\n", kart->getIndex());
    return;
  }
  KtModelComponent* model = battery.object.model;
  // A slot without a model gives zero levels, so the lookup is skipped and the parameters keep
  // their defaults.
  const uint32_t levels = model->slot().model != nullptr ? model->slot().model->getLodCount() : 0;
  for (uint32_t level = 0; level < levels && level < RacingLineBattery::kMaxLevels; ++level)
    for (uint32_t p = 0; p < RacingLineBattery::kParameters; ++p)
      (void)Utils::findShaderParamOnLevel(model, level, RacingLineBattery::kParameterNames[p], &battery.parameters[p]);
}

void RacingLineBatteryPoint::shutdown() {
  battery.shown = false;
  battery.object.destroy();
  // These handles were looked up on the model just destroyed, so they are cleared with it.
  for (KtModelShaderParameter& p : battery.parameters) p = KtModelShaderParameter{};
  kart = nullptr;
}

void RacingLineBatteryPoint::reset() {
  chargeStart = -1.0f;
  charge = peak = 0.0f;
  battery.level = 0;
  battery.visible = false;
  source = rawSource = 0;
  straightAngle = 0.0f;
  onStraight = false;
  Entrant* entrant = kart != nullptr ? kart->getEntrant() : nullptr;
  // update raises flag 38 while drifting charges the battery. Lowering it here posts the same
  // event 168 that update would, and only if the flag was up, so raises and lowerings stay paired.
  if (entrant != nullptr && entrant->readablePerkFlag(38)) {
    entrant->setReadablePerkFlag(38, false);
    postPerkEvent(entrant, 168);
  }
}

// Clears peak together with charge: chargeStep derives the level from peak, so a peak left behind
// would bring the old level back on the next step.
void RacingLineBatteryPoint::empty() {
  battery.level = 0;
  battery.visible = false;
  charge = peak = 0.0f;
  chargeStart = -1.0f;
}

// A level outside 1 to 3 boosts nothing and leaves the charge alone. Level 2, for example, applies
// kLevelBoost[2], 0x14000002, and then empties the battery. The kart is not tested here; both
// callers do that first.
void RacingLineBatteryPoint::release(int32_t level) {
  if (level < 1 || level > 3) return;
  kart->applyBoost(kLevelBoost[level]);
  if (kart->getEntrant() != nullptr) kart->getEntrant()->score.racingLineBoostUsed = 1;
  empty();
}

void RacingLineBatteryPoint::discharge() {
  if (kart != nullptr) release(battery.level);
}

void RacingLineBatteryPoint::playBoostSound(uint32_t type) {
  switch (type) {
  case 0x14000001u: sound(206), sound(209); break;
  case 0x14000002u: sound(205), sound(208); break;
  case 0x14000004u: sound(204), sound(207); break;
  default: break;
  }
}

// Compares the direction at the start of the current volume with the end directions of the volumes
// ahead and keeps the smallest cosine, which is the largest bend. A smallest cosine of 0.866 gives
// about 30 degrees, which is straight only if the tolerance is greater. Without a volume the kart
// is not on a straight and straightAngle keeps its last value.
void RacingLineBatteryPoint::measureStraight() {
  onStraight = false;
  const TrackSpaceVolume* volume = kart->getProgress().getCurrentVolume();
  if (volume == nullptr) return;
  const int32_t ahead = static_cast<int32_t>(param(KartParam::driftboost_DBP_kartOnStraightLookAhead));
  const KtVector4 reference = volume->getStartTransform().col[2];
  float m = 1.0f;
  // The current volume counts too, so a look-ahead of 2 checks three volumes, or fewer where the
  // chain ends.
  for (int32_t i = 0; volume != nullptr && i <= ahead; ++i, volume = volume->next)
    m = std::fmin(m, unitDot(reference, volume->getEndTransform().col[2]));
  // Rounding can push the cosine of parallel vectors just past 1, where acos has no result, hence
  // the clamp.
  straightAngle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, m))) * 180.0f / 3.14159265f;
  onStraight = straightAngle < param(KartParam::driftboost_DBP_kartOnStraightTolerance);
}

void RacingLineBatteryPoint::update(float dt) {
  if (kart == nullptr) return;
  Kart& k = *kart;
  measureStraight();
  k.onStraight = onStraight;
  onStraightTime = onStraight ? onStraightTime + dt : 0.0f;
  const KartDriftModule& drift = k.getHandling().drift;
  // The order of the tests is the priority: a held, dematerialised or rocket-driven kart never
  // charges, then air (2) beats drifting (1), which beats slipstreaming (3). A kart that leaves
  // the ground in mid-drift therefore charges as airborne.
  const int32_t n = (k.heldBy != nullptr || k.isDematerialised() || k.getBottleRocketEffect().active) ? 0
                    : k.getPhysics().inAir == 1                                                  ? 2
                    : drift.isActive()                                                      ? 1
                    : k.isSlipstreaming() != 0                                                  ? 3
                                                                                            : 0;
  // A queued battery boost counts as active as well, so the drift sound stops before that boost
  // begins.
  boostActive = isBatteryBoost(k.getBoostType()) || isBatteryBoost(k.queuedBoostType);
  if (n != 0 && !boostActive) {
    // The second id of the pair is the one posted alone when the state ends; the charge and
    // discharge sounds in chargeStep follow the same pattern.
    if (!driftSoundOn) sound(193, 194);
    driftSoundOn = true;
  } else if (driftSoundOn) {
    sound(194);
    driftSoundOn = false;
  }
  // The delay is set only when the raw source changes between none and some. With an enter delay
  // of 0.1 and steps of 0.04 it runs 0.06, 0.02, -0.02, so source follows on the third step. If
  // the raw source returns before the exit delay has run out, source never dropped and the
  // charging goes on unbroken.
  if (rawSource == 0 && n != 0) {
    sourceDelay = source == 0 ? param(KartParam::driftboost_DBP_smoothDelayEnter) : 0.0f;
  } else if (rawSource != 0 && n == 0) {
    sourceDelay = source != 0 ? param(KartParam::driftboost_DBP_smoothDelayExit) : 0.0f;
  }
  rawSource = n;
  if (source != n) {
    sourceDelay -= dt;
    if (sourceDelay <= 0.0f) source = n;
  }
  Entrant* entrant = k.getEntrant();
  if (entrant != nullptr) {
    // The flag follows the smoothed source rather than the raw one, so brief flickers post no perk
    // events.
    const bool raise = source == 1 && !boostActive;
    const bool was = entrant->readablePerkFlag(38);
    if (raise != was) {
      entrant->setReadablePerkFlag(38, raise);
      postPerkEvent(entrant, raise ? 167 : 168);
    }
  }
  // Charging comes before the drop test, so a level reached in this very step is already the one
  // released.
  chargeStep(dt);
  if ((drift.events & KartDriftModule::kDropRequested) != 0) {
    release(battery.level);  // level 0 keeps everything
  } else if (k.isBubbleActive()) {
    empty();
  }
  updateModel(dt);
}

// Moves the charge up or down by one step, then derives fill, peak and level from it. The rate is
// the base rate times the entrant's perk value and the multiplier of the current source.
void RacingLineBatteryPoint::chargeStep(float dt) {
  Kart& k = *kart;
  Entrant* entrant = k.getEntrant();
  float r = param(KartParam::driftboost_DBP_buildUpBoostRate) * (entrant != nullptr ? entrant->getPerkValue(chargePerk) : 1.0f);
  if (source == 3) r *= param(KartParam::driftboost_DBP_slipstreamMultiplier);
  if (source == 2) r *= param(KartParam::driftboost_DBP_inAirMultiplier);
  if (source == 1) {
    if (k.getHandling().drift.turnSide == 1) r *= param(KartParam::driftboost_DBP_steerIntoMultiplier);
    if (k.getHandling().drift.turnSide == 2) r *= param(KartParam::driftboost_DBP_steerOutOfMultiplier);
    if (boostActive) {
      const float b = param(KartParam::driftboost_DBP_kartIsBoostingMultiplier);
      // A multiplier of 0 or more scales the rate, while a negative one replaces it: 0.5 halves
      // the rate, but -3 sets it to 3 whatever the multipliers before it gave. This applies only
      // to drifting.
      r = b >= 0.0f ? r * b : -b;
    }
  }
  const float now = GameClock::getRaceTime();
  const bool charging = source != 0;
  if (charging) {
    if (chargeStart < 0.0f) chargeStart = now;
    // While a boost runs the charge sound does not start, but one already playing goes on.
    if (!chargeSoundOn && !boostActive) sound(195, 196), chargeSoundOn = true;
    if (dischargeSoundOn) sound(201), dischargeSoundOn = false;
    charge += r * dt;
  } else {
    chargeStart = -1.0f;
    // The exact comparison with zero works because the clamp below sets a drained charge to
    // exactly 0. It sees the charge of the previous step, so the sound ends one step after the
    // battery runs dry.
    if (charge == 0.0f && dischargeSoundOn) sound(201), dischargeSoundOn = false;
    if (charge > 0.0f && !boostActive && !dischargeSoundOn) sound(200, 201), dischargeSoundOn = true;
    if (chargeSoundOn) sound(196), chargeSoundOn = false;
    charge -= param(KartParam::driftboost_DBP_dischargeRate) * dt * (entrant != nullptr ? entrant->getPerkValue(dischargePerk) : 1.0f);
  }
  const float low = getLowThreshold(), medium = getMediumThreshold(), high = getHighThreshold();
  // The drain above can overshoot below zero and the build-up can pass the high threshold; the
  // clamp keeps charge within 0 to high, so fill stays within 0 to 1.
  charge = std::fmax(0.0f, std::fmin(high, charge));
  const float fill = high > 0.0f ? charge / high : 0.0f;
  if (chargeSoundOn || dischargeSoundOn) k.getAudio().setParameter(10, fill * 3.0f);
  if (fill > 0.0f) k.getAudio().setParameter(9, charging ? r : 0.0f);
  // Seconds of race time since charging began, 0 while draining; it is sent to the audio only when
  // it changes.
  const float speed = charging ? now - chargeStart : 0.0f;
  if (speed != lastSpeedParameter) {
    k.getAudio().setParameter(11, speed);
    lastSpeedParameter = speed;
  }
  const bool air = source == 2 || source == 3;
  if (air != airOrSlipstream) sound(air ? 210 : 211);
  airOrSlipstream = air;
  // A battery that had reached the low threshold and drained away unused is counted and sounded
  // here. After a release or a bubble, empty has already zeroed peak, so those cases are not
  // counted.
  if (charge <= 0.01f) {
    if (peak >= low && peak > 0.0f) {
      AnalyticsEvents::addSessionCounter(entrant != nullptr ? entrant->player : nullptr, 2, 1);
      battery.level = 0;
      battery.fill = 0.0f;
      sound(203);
    }
    peak = 0.0f;
  } else {
    peak = std::fmax(peak, charge);
  }
  // A perk may lift the battery early. Raising peak and not charge makes the level tests below
  // pass at once, while the fill still shows the real charge. With thresholds 1, 2 and 3 and a
  // peak of 1.2, answer 2 sets peak to 2 and so level 2.
  if (battery.level < 3 && entrant != nullptr) {
    if (peak > low && peak <= medium) {
      const int32_t answer = entrant->perkMachine.askBatteryUpgrade(1);
      if (answer == 2) peak = medium;
      if (answer == 3) peak = high;
    } else if (peak > medium) {
      if (entrant->perkMachine.askBatteryUpgrade(2) == 3) peak = high;
    }
  }
  // -1 leaves the battery as it was, which keeps a trickle of 5 percent or less from making it
  // visible. The message and sound go out only when the level rises; a jump from 0 to 3 announces
  // level 3 alone.
  int32_t level = -1;
  if (peak >= high && high > 0.0f) {
    if (battery.level < 3) postCharged(&k, 3, source), sound(199);
    level = 3;
  } else if (peak >= medium && peak > 0.0f) {
    if (battery.level < 2) postCharged(&k, 2, source), sound(198);
    level = 2;
  } else if (peak >= low && peak > 0.0f) {
    if (battery.level == 0) postCharged(&k, 1, source), sound(197);
    level = 1;
  } else if (peak > 0.0f && fill > 0.05f) {
    level = 0;
  }
  if (level >= 0) {
    battery.level = level;
    battery.fill = fill;
    battery.visible = true;
  }
  powerslideLevel = charging && !boostActive ? battery.level : 5;
  k.getVfx().setPowerslideLevel(powerslideLevel);  // the rear wheels' drift effects
}

void RacingLineBatteryPoint::updateModel(float dt) {
  Kart& k = *kart;
  const bool show = battery.visible && battery.localPlayer && !k.getBottleRocketEffect().active && k.heldBy == nullptr && !k.isDematerialised() &&
                    !k.isBubbleActive();
  if (!show) {
    battery.shown = false;
    battery.object.setVisible(false);
    // Following the kart while hidden means the battery reappears aligned instead of swinging
    // round from an old heading.
    battery.orientation = k.visualOrientation;
    return;
  }
  const float damping = KartParameterTable::readNamed("racingline.global.rotationDamping");
  // The clamp stops a long frame from turning past the kart's orientation: damping 8 and a step of
  // 0.05 cover 0.4 of the way, and a product of 1 or more covers all of it.
  KtQuaternion::slerp(battery.orientation, std::fmax(0.0f, std::fmin(1.0f, damping * dt)), battery.orientation, k.visualOrientation);
  battery.shown = true;
  const KtMatrix4* offset = k.attachments != nullptr ? k.attachments->getPointOffset(attachPoint) : nullptr;
  const KtMatrix4* object = k.getObjectTransform();
  if (object != nullptr) {
    // Without an attachment point the battery sits at the object's origin.
    const KtVector4 o = offset != nullptr ? offset->col[3] : KtVector4{0.0f, 0.0f, 0.0f, 1.0f};
    const KtMatrix4& m = *object;
    battery.position = KtVector4{m.col[0].x * o.x + m.col[1].x * o.y + m.col[2].x * o.z + m.col[3].x,
                                 m.col[0].y * o.x + m.col[1].y * o.y + m.col[2].y * o.z + m.col[3].y,
                                 m.col[0].z * o.x + m.col[1].z * o.y + m.col[2].z * o.z + m.col[3].z, 1.0f};
  }
  const uint32_t colour = stateColour(battery.level);
  float c[4];
  // The lowest byte comes first: 0xFF804020 gives about 0.125, 0.251, 0.502 and 1.
  for (int32_t i = 0; i < 4; ++i) c[i] = static_cast<float>(colour >> (8 * i) & 0xFFu) / 255.0f;
  const float mirrored = currentRaceMirrored() ? 1.0f : 0.0f;
  // The rows must keep the order of RacingLineBattery::Parameter, since the loop below pairs them
  // with the parameter handles by index.
  const float values[RacingLineBattery::kParameters][4] = {{battery.fill, battery.fill, 0.0f, 0.0f},
                                                           {c[0], c[1], c[2], c[3]},
                                                           {c[0], c[1], c[2], c[3]},
                                                           {mirrored, 0.0f, 0.0f, 1.0f + KartParameterTable::readNamed("racingline.global.batteryMaxScale")},
                                                           {1.0f, 0.0f, 0.0f, 0.0f}};
  placeModel();
  for (uint32_t p = 0; p < RacingLineBattery::kParameters; ++p) {
    for (int32_t i = 0; i < 4; ++i) battery.shader[p][i] = values[p][i];
    Utils::setShaderParam(battery.object.model, battery.parameters[p], KtVector4{values[p][0], values[p][1], values[p][2], values[p][3]});
  }
  ++battery.shaderWrites;
}

// The smoothed orientation as a rotation, at the kart's rendering scale, at the battery's point.
void RacingLineBatteryPoint::placeModel() {
  if (!battery.object.exists()) return;
  const KtQuaternion& q = battery.orientation;
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // Normalising keeps the rotation free of unintended scale, and a zero quaternion becomes the
  // identity.
  const float x = n > 0.0f ? q.x / n : 0.0f, y = n > 0.0f ? q.y / n : 0.0f, z = n > 0.0f ? q.z / n : 0.0f, w = n > 0.0f ? q.w / n : 1.0f;
  const float s = kart->renderingScale();
  KtMatrix4 placed;
  // Each column is a rotated axis times the uniform scale s, with w 0; the translation in the last
  // column is not scaled.
  placed.col[0] = KtVector4{s * (1.0f - 2.0f * (y * y + z * z)), s * 2.0f * (x * y + w * z), s * 2.0f * (x * z - w * y), 0.0f};
  placed.col[1] = KtVector4{s * 2.0f * (x * y - w * z), s * (1.0f - 2.0f * (x * x + z * z)), s * 2.0f * (y * z + w * x), 0.0f};
  placed.col[2] = KtVector4{s * 2.0f * (x * z + w * y), s * 2.0f * (y * z - w * x), s * (1.0f - 2.0f * (x * x + y * y)), 0.0f};
  placed.col[3] = battery.position;
  battery.object.place(placed);
  // Made visible only after placing, so the model does not appear where it last stood.
  battery.object.setVisible(true);
}
