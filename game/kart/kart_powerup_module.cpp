// The kart's power-up holder and its incoming-weapon warning.
#include "kart/kart_powerup_module.h"

#include "ai/ai_manager_system.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/analytics_events.h"
#include "framework/comb_sort.h"
#include "framework/game_clock.h"
#include "framework/game_stand_in_systems.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "kart/live_weapon_list.h"
#include "kart/weapon_launch_record.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "progression/powerups/powerup_actions.h"
#include "progression/powerups/powerup_kind.h"
#include "track/track_space.h"
#include "track/track_space_volume.h"

#include <cmath>
#include <cstring>

namespace {
// Perk events per kind: ready, used; 0 none.
struct KindEvents {
  // Posted by notifyReady() after the general event 10.
  int32_t ready;
  // Posted by useHeldPowerup() after the general event 25.
  int32_t used;
};
// Indexed by kind, 0 to 17, so the rows must follow the kind numbers. kNone is 19 and lies
// outside, which is why both readers test the range first. Some kinds share events: 0 and 7 both
// give 12 and 27. In each row the second number is the first plus 15.
constexpr KindEvents kKindEvents[18] = {{12, 27}, {11, 26}, {13, 28}, {19, 34}, {15, 30}, {14, 29}, {18, 33}, {12, 27}, {11, 26},
                                        {14, 29}, {15, 30}, {16, 31}, {17, 32}, {21, 36}, {22, 37}, {24, 39}, {23, 38}, {20, 35}};

// Null while there is no kart system or race manager; the two checks below then answer false,
// which leaves the roulette on.
const RaceManagerSystem* raceManager() {
  const KartSystem* system = KartSystem::get();
  return system != nullptr ? system->raceManager : nullptr;
}

bool instantPowerups() {
  const RaceManagerSystem* race = raceManager();
  return race != nullptr && race->instantPowerups != 0;
}

bool challengeMode() {
  const RaceManagerSystem* race = raceManager();
  return race != nullptr && race->raceMode != nullptr && std::strcmp(race->raceMode, "Challenge") == 0;
}

Player* playerOf(const Kart* kart) { return kart != nullptr && kart->getEntrant() != nullptr ? kart->getEntrant()->player : nullptr; }
} // namespace

void KartPowerupModule::gameSound(int32_t id) {
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (player == nullptr) return;
  const int32_t N = AudioEventPlayer::kNone;
  player->postEvent(id, N, N, N, 7, 2, 3, kart != nullptr ? kart->getEntrant() : nullptr, nullptr, 0, nullptr);
}

// The kind shown is read from heldKind, so that has to be set before the call. For kEmpty the
// display gets kNone whatever heldKind still holds, as when useHeldPowerup() empties the display
// ahead of its last shot.
void KartPowerupModule::showDisplay(int32_t displayState, int32_t displayCount) {
  if (kart == nullptr || kart->getEntrant() == nullptr) return;
  EntrantPowerupDisplay& display = kart->getEntrant()->powerupDisplay;
  display.state = displayState;
  display.count = displayCount;
  display.kind = displayState == kEmpty ? kNone : heldKind;
}

void KartPowerupModule::notifyAi() {
  const KartSystem* system = KartSystem::get();
  if (system != nullptr && system->aiManager != nullptr && kart != nullptr) system->aiManager->onPowerupCleared(kart->getIndex());
}

void KartPowerupModule::initialise(Kart& owner) {
  // Looked up again at each initialise: a new game-value database drops the old handles.
  m_timings.maximumCycle = GameValueDatabase::findValue("pickups.powerup.maximumCycleTime");
  m_timings.minimumCycle = GameValueDatabase::findValue("pickups.powerup.minimumCycleTime");
  m_timings.minimumRerollCycle = GameValueDatabase::findValue("pickups.powerup.minimumRerollCycleTime");
  m_timings.useCooldown = GameValueDatabase::findValue("pickups.powerup.useCooldownTime");
  KartResettingModule::initialise(owner);
}

void KartPowerupModule::reset() {
  if (kart == nullptr) return;
  // kUnset is the state before the first reset, when there is no display to clear.
  if (state != kEmpty && state != kUnset) {
    showDisplay(kEmpty, 0);
    if (state == kRolling && !instantPowerups()) gameSound(12);
  }
  heldKind = queuedKind = kNone;
  count = queuedCount = 0;
  state = kEmpty;
  stateTime = useCooldown = 0.0f;
  used = false;
  reroll = false;
  notifyAi();
}

void KartPowerupModule::startCycling(bool immediate) {
  if (kart == nullptr) return;
  AnalyticsEvents::addSessionCounter(playerOf(kart), 0, 1);
  // A blocked display ends the call with the state unchanged, although the pickup has already been
  // counted.
  if (kart->getEntrant() != nullptr && kart->getEntrant()->powerupDisplay.blocked != 0) return;
  // Any one of the three goes straight to kReady. Otherwise the state is kRolling until a press
  // ends it through finishCycling() or update() reaches the time limit.
  const bool ready = immediate || instantPowerups() || challengeMode();
  if (ready) {
    state = kReady;
    notifyReady();
  } else {
    state = kRolling;
  }
  // Restarts the clock by which update() and useHeldPowerup() measure the roulette.
  stateTime = 0.0f;
  showDisplay(state, count);
  if (!ready) {
    gameSound(11);
    gameSound(12);
  }
  kart->getAudio().postEvent(84, KartAudio::kNone, KartAudio::kNone, KartAudio::kNone, 7, 2, 3);
  const KartSystem* system = KartSystem::get();
  if (system != nullptr && system->aiManager != nullptr) system->aiManager->onPowerupCollected(kart->getIndex());
  // Cleared at each start, so a reroll has to set the flag after this call for it to count for the
  // roulette now running.
  reroll = false;
  used = false;
}

// Ends the roulette on a press. update() carries out the same steps itself when the time runs out,
// so a change here belongs there too.
void KartPowerupModule::finishCycling() {
  state = kReady;  // first: the display shows the held kind
  showDisplay(kReady, count);
  gameSound(12);
  gameSound(14);
  notifyReady();
  stateTime = 0.0f;
}

void KartPowerupModule::notifyReady() {
  Entrant* entrant = kart != nullptr ? kart->getEntrant() : nullptr;
  if (entrant == nullptr) return;
  // The perk machine is given the kind first, so that it is in place when the events go out.
  entrant->perkMachine.setHeldPowerup(heldKind);
  postPerkEvent(entrant, 10);
  if (heldKind >= 0 && heldKind <= 17) postPerkEvent(entrant, kKindEvents[heldKind].ready);
}

void KartPowerupModule::update(float dt) {
  if (kart == nullptr) return;
  stateTime += dt;
  // Clamped to exactly 0, because useHeldPowerup() refuses to fire while this differs from 0.
  useCooldown = std::fmax(useCooldown - dt, 0.0f);
  if (kart->getEntrant() != nullptr) {
    float longest = KartParameterTable::readNumber(m_timings.maximumCycle);
    // A reroll can lengthen the limit but not shorten it: a maximum of 3 with a reroll minimum of
    // 4 gives 4, while a reroll minimum of 2 leaves 3. Without this the roulette could end itself
    // before a press was allowed to.
    if (reroll) longest = std::fmax(longest, KartParameterTable::readNumber(m_timings.minimumRerollCycle));
    if (state == kRolling && stateTime >= longest) {
      state = kReady;
      showDisplay(kReady, count);
      gameSound(12);
      gameSound(14);
      stateTime = 0.0f;
      notifyReady();
    }
    // A queued kind waits until the holder is empty. It stays queued unless givePowerup() returns
    // 1, so it is tried again at the next update.
    if (queuedKind != kNone && state == kEmpty) {
      PowerupActions* manager = PowerupActions::installed();
      if (manager != nullptr && manager->givePowerup(*kart, queuedKind, 1, 0) == 1) queuedKind = kNone, queuedCount = 0;
    }
  }
  if (state != kEmpty && stateTime >= 30.0f) AnalyticsEvents::addSessionCounter(playerOf(kart), 9, 1);
}

void KartPowerupModule::useHeldPowerup() {
  if (kart == nullptr) return;
  if (state == kRolling) {
    // A press during the roulette can end it but does not fire; that takes another press. With a
    // minimum of 1 s, a press at 0.8 s is dropped and one at 1.2 s makes the power-up ready.
    const float shortest = KartParameterTable::readNumber(reroll ? m_timings.minimumRerollCycle : m_timings.minimumCycle);
    if (stateTime >= shortest) finishCycling();
    return;
  }
  if (state != kReady || useCooldown != 0.0f) return;
  Entrant* entrant = kart->getEntrant();
  // Set before the shots go out; further presses are refused until update() has counted it down.
  useCooldown = KartParameterTable::readNumber(m_timings.useCooldown);
  AnalyticsEvents::addSessionCounter(playerOf(kart), 1, 1);
  gameSound(13);
  // Built once, so shots fired together share the same launch data and differ in extra alone.
  const WeaponLaunchRecord record = WeaponLaunchRecord::build(*kart, heldKind, static_cast<float>(GameClock::getRealTime()));
  const uint64_t flags = entrant != nullptr ? entrant->perkMachine.flags.writable.mask() : 0;
  int32_t shots = 1;
  const bool ricochet = heldKind == kRicochetProjectile || heldKind == kTripleRicochetProjectile;
  const bool bubble = heldKind == kBubbleTrap || heldKind == kTripleBubbleTrap;
  // Bit 16 lets the ricochet kinds, and bit 17 the bubble kinds, fire all they have left at once,
  // up to three. With the bit set and a count of 2, two shots leave with extra 1 and 2; without it
  // one leaves and the count drops to 1.
  if ((ricochet && (flags >> 16 & 1u) != 0) || (bubble && (flags >> 17 & 1u) != 0)) shots = count >= 3 ? 3 : count == 2 ? 2 : 1;
  if (count == 1) {
    showDisplay(kEmpty, 0);
  } else if (entrant != nullptr) {
    entrant->powerupDisplay.count = count - shots;
  }
  if (PowerupActions* manager = PowerupActions::installed()) {
    // Several shots at once carry their own shot indices: 1 and 2 for two, 3 to 5 for three.
    const int32_t firstIndex = shots == 2 ? 1 : shots == 3 ? 3 : 0;
    for (int32_t s = 0; s < shots; ++s) {
      WeaponLaunchRecord shot = record;
      if (shots > 1) shot.extra = static_cast<uint32_t>(firstIndex + s);
      manager->dispatchHit(shot);
    }
  }
  const int32_t usedKind = heldKind;
  // Has to be worked out before the next line lowers count.
  const bool last = shots == count;
  count -= shots;
  if (entrant != nullptr) {
    // The held and used kinds are both updated before event 25 is posted.
    if (last) entrant->perkMachine.setHeldPowerup(kNone);
    entrant->perkMachine.setUsedPowerup(usedKind);
    postPerkEvent(entrant, 25);
    if (usedKind >= 0 && usedKind <= 17) postPerkEvent(entrant, kKindEvents[usedKind].used);
  }
  // While shots remain, the state stays kReady and the kind is kept, so the next press after the
  // cooldown fires again. heldKind is cleared here, after its last use above.
  if (count <= 0) {
    count = 0;
    heldKind = kNone;
    state = kEmpty;
    showDisplay(kEmpty, 0);
  }
  used = true;
  notifyAi();
}

// Unlike reset(), this leaves the queued kind and the cooldown alone, so a queued power-up is
// tried at the next update().
void KartPowerupModule::clearHeldPowerup() {
  if (kart == nullptr || state == kEmpty || state == kUnset) return;
  postPerkEvent(kart->getEntrant(), 40);
  if (state == kRolling) gameSound(12);
  state = kEmpty;
  heldKind = kNone;
  count = 0;
  showDisplay(kEmpty, 0);
  notifyAi();
}

// A query that changes nothing. useHeldPowerup() does not ask it, so a caller that wants the block
// has to check first. Without a live weapon list the answer is false.
bool KartPowerupModule::isSafetyCarBlocked() const {
  const LiveWeaponList* weapons = LiveWeaponList::installed();
  return state == kReady && heldKind == kSafetyCar && weapons != nullptr && weapons->getLiveCount(5) > 0;
}

// The warning.

void KartPowerupWarningModule::initialise(Kart& owner) {
  kart = &owner;
  watchCount = warningCount = 0;
  m_detection.forwardAdjust = GameValueDatabase::findValue("kart.powerupWarning.forwardAdjust");
  m_detection.minimumRadius = GameValueDatabase::findValue("kart.powerupWarning.minimumDetectRadius");
  m_detection.maximumRadius = GameValueDatabase::findValue("kart.powerupWarning.maximumDetectRadius");
  m_detection.halfAngle = GameValueDatabase::findValue("kart.powerupWarning.halfAngle");
  m_detection.distanceBias = GameValueDatabase::findValue("kart.powerupWarning.distanceBias");
  m_detection.angleBias = GameValueDatabase::findValue("kart.powerupWarning.angleBias");
  // For a kart without a local player watchCount stays 0 and update() returns at once. The entrant
  // must have its player before this runs, as the test is not repeated later.
  if (owner.getEntrant() != nullptr && owner.getEntrant()->player != nullptr && owner.getEntrant()->player->remote == 0)
    watchKinds[watchCount++] = kHomingProjectile;
}

void KartPowerupWarningModule::shutdown() {
  watchCount = warningCount = 0;
  kart = nullptr;
}

bool KartPowerupWarningModule::onRouteAhead(const KtVector4& w, float maxRadius) const {
  const TrackSpace* space = kart->getProgress().trackSpace;
  TrackSpaceVolume* volume = kart->getProgress().getCurrentVolume();
  float walked = 0.0f;
  // Walks the track volumes from the kart's own onwards. A volume is tested whole if it begins
  // within maxRadius: with a radius of 100 and lengths of 40, those beginning at 0, 40 and 80 are
  // tested. The step limit ends the walk if the volumes loop without adding length.
  for (uint32_t steps = 0; space != nullptr && volume != nullptr && walked < maxRadius && steps < 1024; ++steps) {
    if (space->testVolumeContains(w, volume) != nullptr) return true;
    walked += volume->length;
    volume = volume->next;
  }
  return false;
}

int32_t KartPowerupWarningModule::consider(const WeaponPowerupComponent* weapon, const KtVector4& w) {
  const KtMatrix4 body = kart->getPhysics().getTransform();
  const float forwardAdjust = KartParameterTable::readNumber(m_detection.forwardAdjust);
  const float minR = KartParameterTable::readNumber(m_detection.minimumRadius);
  const float maxR = KartParameterTable::readNumber(m_detection.maximumRadius);
  const KtVector4 f = body.col[2];
  // Distance and angle are measured from a point forwardAdjust along the kart's forward axis, not
  // from its centre.
  const KtVector4 d{w.x - (body.col[3].x + f.x * forwardAdjust), w.y - (body.col[3].y + f.y * forwardAdjust),
                    w.z - (body.col[3].z + f.z * forwardAdjust), 0.0f};
  const float q = d.x * d.x + d.y * d.y + d.z * d.z;
  const float min2 = minR * minR, max2 = maxR * maxR;
  // A minimum radius of 0 switches the warning off.
  if (!(min2 > 0.0f) || q < min2 || q > max2) return 0;
  // The walk along the route comes after the radius test, which has already dropped weapons too
  // near or too far.
  if (!onRouteAhead(w, maxR)) return 0;
  const float fn = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z), dn = std::sqrt(q);
  const float c = fn > 0.0f && dn > 0.0f ? (f.x * d.x + f.y * d.y + f.z * d.z) / (fn * dn) : 1.0f;
  // The clamp keeps rounding from pushing the cosine above 1, where acos() has no result. It also
  // raises negative values to 0, so a weapon behind the point counts as 90 degrees off.
  const float a = std::acos(std::fmax(0.0f, std::fmin(1.0f, c)));
  const float h = KartParameterTable::readNumber(m_detection.halfAngle) * 3.14159265f / 180.0f;
  // The angle as a share of the half angle: with 30 degrees, a weapon 15 degrees off gives 0.5,
  // and one beyond 30 gives 1. A half angle of 0 also gives 1 and avoids the division.
  float side = a > h || !(h > 0.0f) ? 1.0f : a / h;
  const KtVector4 r = body.col[0];
  if (d.x * r.x + d.y * r.y + d.z * r.z > 0.0f) side = -side;
  side = std::fmax(-1.0f, std::fmin(1.0f, side));
  const float span = max2 - min2;
  // With radii 10 and 50 the span is 2400. A squared distance of 700 lies 600 beyond the minimum,
  // a share of 0.25, whose root is 0.5. Equal radii give 0 instead of a division by zero.
  const float t = span > 0.0f ? std::sqrt((q - min2) / span) : 0.0f;
  // The distance term uses the share before the root. With 0.25, a side of 0.5, a distance bias of
  // 2 and an angle bias of 1, the score is 0.5 + 0.5 = 1.
  const float score = (span > 0.0f ? KartParameterTable::readNumber(m_detection.distanceBias) * (q - min2) / span : 0.0f) +
                      KartParameterTable::readNumber(m_detection.angleBias) * std::fabs(side);
  if (warningCount == kMaxWarnings) return KtErr::kNoMemory;
  warnings[warningCount] = Warning{weapon, w, q - min2, side, t, score};
  // order points into warnings, so sorting moves pointers while the entries stay put. The pointers
  // are good until the next update() refills the list.
  order[warningCount] = &warnings[warningCount];
  ++warningCount;
  return 1;
}

void KartPowerupWarningModule::update(float dt) {
  (void)dt;
  if (kart == nullptr || watchCount == 0) return;
  // The list is rebuilt from nothing at each update, so a weapon that has gone drops out by
  // itself.
  warningCount = 0;
  const LiveWeaponList* weapons = LiveWeaponList::installed();
  const Entrant* mine = kart->getEntrant();
  for (uint32_t k = 0; weapons != nullptr && k < watchCount && warningCount < kMaxWarnings; ++k) {
    const int32_t type = watchKinds[k];
    if (type < 0 || type >= LiveWeaponList::kTypes) continue;
    // Stops once eight are listed, so which weapons get in follows the live list's order; the sort
    // below arranges just those.
    for (uint32_t i = 0; i < weapons->liveCount[type] && warningCount < kMaxWarnings; ++i) {
      const LiveWeaponList::Live& live = weapons->live[type][i];
      // The kart's own weapons give no warning.
      if (live.inactive || live.weapon == nullptr || live.owner == kart) continue;
      const Entrant* owner = live.owner != nullptr ? live.owner->getEntrant() : nullptr;
      // Teammates' weapons are left out. Team 0 is no team, so it does not match, and a weapon
      // without an owner is still considered.
      if (owner != nullptr && mine != nullptr && mine->team != 0 && owner->team == mine->team) continue;
      (void)consider(live.weapon, live.position);  // a full list leaves the weapon out
    }
  }
  // Lowest score first.
  combSort(order, warningCount, [](const Warning* a, const Warning* b) { return b->score < a->score; });
}
