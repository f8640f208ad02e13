// The kart states' begin, step and end, their game values, and the state set's life.
#include "kart/kart_state.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_parameter_table.h"
#include "progression/entrants/entrant.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_text.h"

namespace {
// Runs four kart states from bits in the entrant's perk flags. Each frame KartStateSet::update
// turns the bits into requests and then steps every state; step compares requested with active to
// decide when onBegin, update and onEnd run. A state that times out withdraws its own request
// inside update, and the next frame's bit decides afresh. Begin and end are announced to the
// entrant and the kart's cues, while the effects act on steering, speed and visual cues. Tuning
// values are looked up once by loadValues and read when used.
constexpr const char* kStateNames[] = {"BadFuel", "Dazed", "Invulnerability", "Ghosted"};

// The view of the "50cc_" instance of kart_states.<name>, of the given type.
GameValueCollection instanceOf(const char* name, const char* type, const char* instance) {
  // The name completes the path: "BadFuel" gives "kart_states.BadFuel".
  char path[64];
  (void)KtString::format(path, sizeof(path), "kart_states.%s", name);
  GameValueCollection collection(GameValueDatabase::instance(), path, type);
  return collection.findInstanceByName(instance);
}

// The shift binds before the mask: word 0x400 with bit 10 gives 1. bit must stay within 0 to 63,
// since a wider shift is undefined.
bool flagSet(uint64_t word, int32_t bit) { return (word >> bit & 1u) != 0; }
} // namespace

void kartApplySpeedFloor(float* multipliers, float m) {
  float& floor = multipliers[0];
  float& speed = multipliers[1];
  if (m >= 1.0f) {
    speed *= m;
  } else if (m < floor) {
    // Divides out the slow-down already applied before the stronger one goes in, so they do not
    // stack. From floor 1 and speed 1, 0.8 gives speed 0.8; then 0.5 gives 0.8 / 0.8 * 0.5 = 0.5;
    // a later 0.7 is not below the floor and is ignored. A zero floor cannot be divided out.
    if (floor != 0.0f) speed /= floor;
    speed *= m;
    floor = m;
  }
}

float KartState::now() { return static_cast<float>(GameClock::getRealTime()); }

Entrant* KartState::entrant() const { return kart != nullptr ? kart->getEntrant() : nullptr; }

void KartState::setRequested(bool value) {
  requested = value;
  // Compared with active, not with the previous request: the set repeats its request every frame,
  // and a running state must keep its original start time.
  if (value != active) startTime = now();
}

void KartState::step(float dt) {
  if (requested) {
    if (!active) onBegin();
    update(dt);
  }
  // Tested after update, which may have just withdrawn the request; an active state then ends in
  // this same step.
  if (active && !requested) onEnd();
  active = requested;
}

void KartState::reset() {
  // Calls onEnd before the flags are cleared, so the end is announced and effects are undone even
  // when the reset comes mid-state.
  if (requested) onEnd();
  startTime = 0.0f;
  requested = active = false;
}

void KartState::onBegin() {}
void KartState::onEnd() {}

void KartState::announce(bool begin, int32_t soundA, int32_t soundB, int32_t soundC) {
  if (Entrant* e = entrant()) {
    // The flag changes before the event is handled, so anything reacting to the event already sees
    // the new flag. A kart without an entrant skips both but still plays its sounds.
    e->setReadablePerkFlag(m_cue.readableFlag, begin);
    e->perkMachine.handleEvent(PerkEvent{begin ? m_cue.beginEvent : m_cue.endEvent, e, nullptr});
  }
  if (kart == nullptr) return;
  kart->getCues().sound(soundA);
  kart->getCues().sound(soundB);
  kart->getCues().sound(soundC);
}

float KartState::multiplier(const GameValueEntry* entry, const char* name) const {
  if (entry != nullptr && entry->value != nullptr) return KartParameterTable::readNumber(entry);
  // One flag serves all fields of a state, so only the first absent name is logged. kStateNames is
  // indexed by kind and must keep the order of Kind.
  if (!m_absentLogged) {
    const_cast<KartState*>(this)->m_absentLogged = true;
    KtLog::warning("GAME", "kart state %s: \"%s\" is absent: it reads 1\n", kStateNames[kind], name);
  }
  return 1.0f;
}

// Bad fuel: coughs in random windows until its random total time runs out.
KartStateBadFuel::KartStateBadFuel() : KartState(kBadFuel) { m_cue = {34, 155, 156}; }

void KartStateBadFuel::loadValues() {
  // Must keep the order of the Field enum, because m_fields is filled by position here and read by
  // enum value elsewhere.
  static constexpr const char* kFieldNames[kFields] = {"coughMinDuration",   "coughMaxDuration",      "respiteMinDuration",
                                                       "respiteMaxDuration", "totalStateMinDuration", "totalStateMaxDuration",
                                                       "maxSpeedMultiplier"};
  const GameValueCollection instance = instanceOf("BadFuel", "bad_fuel", "50cc_BadFuel");
  for (int i = 0; i < kFields; ++i) m_fields[i] = instance.isValid() ? instance.findField(kFieldNames[i]) : nullptr;
}

float KartStateBadFuel::randomBetween(int32_t minField, int32_t maxField) const {
  return Utils::randomFloat(KartParameterTable::readNumber(m_fields[minField]), KartParameterTable::readNumber(m_fields[maxField]));
}

void KartStateBadFuel::onBegin() {
  announce(true, 318, 326, 327);
  // One clock sample anchors all three deadlines, and the cough window starts where the respite
  // ends. At t = 100 with draws of 10, 3 and 2, the state ends at 110, the respite at 103 and the
  // cough at 105.
  const float t = now();
  endTime = t + randomBetween(kTotalMin, kTotalMax);
  respiteEndTime = t + randomBetween(kRespiteMin, kRespiteMax);
  coughEndTime = respiteEndTime + randomBetween(kCoughMin, kCoughMax);
}

void KartStateBadFuel::update(float) {
  const float t = now();
  if (t > endTime) {
    // The cough effect stops before the state ends.
    if (coughing && kart != nullptr) kart->getCues().badFuelEffect = false;
    coughing = false;
    setRequested(false);
    return;
  }
  if (t <= respiteEndTime) return;
  // The cough is over: draw the next respite and cough from the present time, and clear coughing
  // so that the next cough announces itself again.
  if (t > coughEndTime) {
    if (kart != nullptr) kart->getCues().sound(329);
    respiteEndTime = t + randomBetween(kRespiteMin, kRespiteMax);
    coughEndTime = respiteEndTime + randomBetween(kCoughMin, kCoughMax);
    coughing = false;
    if (kart != nullptr) kart->getCues().badFuelEffect = false;
    return;
  }
  if (kart == nullptr) return;
  // Only the first frame of a cough sends the event and sounds; coughing, set below, holds them
  // back afterwards.
  if (!coughing) {
    if (Entrant* e = entrant()) e->perkMachine.handleEvent(PerkEvent{55, e, nullptr});
    kart->getCues().sound(328);
    kart->getCues().sound(329);
    kart->getCues().badFuelEffect = true;
  }
  // Applied on every frame of the cough, since the multipliers it feeds are per-frame values.
  kart->applySpeedMultiplier(multiplier(m_fields[kMaxSpeed], "maxSpeedMultiplier"));
  coughing = true;
}

void KartStateBadFuel::onEnd() { announce(false, 317, 327); }

// Dazed: steering reversed unless a perk protects it; computer drivers also slow down.
KartStateDazed::KartStateDazed() : KartState(kDazed) { m_cue = {33, 153, 154}; }

void KartStateDazed::loadValues() {
  const GameValueCollection instance = instanceOf("Dazed", "dazed", "50cc_Dazed");
  m_maxDuration = instance.isValid() ? instance.findField("maxStateDuration") : nullptr;
  m_aiMaxSpeed = instance.isValid() ? instance.findField("aiMaxSpeedMult") : nullptr;
}

void KartStateDazed::onBegin() {
  announce(true, 318, 320);
  const Entrant* e = entrant();
  if (kart != nullptr && (e == nullptr || !flagSet(e->perkMachine.flags.writable.mask(), 20))) kart->setSteeringReversed(true);
}

void KartStateDazed::update(float) {
  if (kart == nullptr) return;
  const Entrant* e = entrant();
  // Bit 20 is the protection. It is read again each frame, so gaining or losing it while dazed
  // changes the steering at once.
  kart->setSteeringReversed(e == nullptr || !flagSet(e->perkMachine.flags.writable.mask(), 20));
  // No entrant counts as a computer driver here, just like an entrant without a player.
  if (e == nullptr || e->player == nullptr) kart->applySpeedMultiplier(multiplier(m_aiMaxSpeed, "aiMaxSpeedMult"));
  if (now() - startTime >= KartParameterTable::readNumber(m_maxDuration)) setRequested(false);
}

void KartStateDazed::onEnd() {
  announce(false, 317, 321);
  if (kart != nullptr) kart->setSteeringReversed(false);
}

// Invulnerable for exactly as long as its perk flag stays raised.
void KartStateWithDuration::loadValues() {
  // The strings given by the derived constructor choose the collection, so both duration states
  // share this lookup.
  const GameValueCollection instance = instanceOf(m_name, m_type, m_instance);
  m_maxDuration = instance.isValid() ? instance.findField("maxStateDuration") : nullptr;
}

KartStateInvulnerability::KartStateInvulnerability()
    : KartStateWithDuration(kInvulnerability, "Invulnerability", "invulnerability", "50cc_Invulnerability") {
  m_cue = {30, 159, 160};
}

void KartStateInvulnerability::onBegin() {
  announce(true, 324, 325, 319);
  if (kart != nullptr) kart->getCues().invulnerableEffect = true;
}

void KartStateInvulnerability::onEnd() {
  announce(false, 317, 325);
  if (kart != nullptr) kart->getCues().invulnerableEffect = false;
}

KartStateGhosted::KartStateGhosted() : KartStateWithDuration(kGhosted, "Ghosted", "ghosted", "50cc_Ghosted") {
  m_cue = {32, 157, 158};
}

void KartStateGhosted::onBegin() { announce(true, 322, 323, 319); }

void KartStateGhosted::update(float) {
  if (now() - startTime >= KartParameterTable::readNumber(m_maxDuration)) setRequested(false);
}

void KartStateGhosted::onEnd() { announce(false, 323, 317); }

KtErrorCode KartStateSet::create(KtIAllocPool* from, Kart* owner) {
  // Must come before pool is replaced: the old states have to go back to the pool they came from.
  destroy();
  pool = from;
  KartState* made[KartState::kKinds] = {ktPoolNew<KartStateBadFuel>(from), ktPoolNew<KartStateGhosted>(from),
                                        ktPoolNew<KartStateDazed>(from), ktPoolNew<KartStateInvulnerability>(from)};
  bool complete = true;
  for (KartState* state : made) complete = complete && state != nullptr;
  if (!complete) {
    for (KartState* state : made) ktPoolDelete(from, state);
    KtLog::warning("GAME", "Kart: no memory for the kart states; the kart runs without them\n");
    return KtError::setLast(KtErr::kNoMemory);
  }
  // The array above is not in Kind order, so each state is filed under its own kind; update and
  // get rely on index and kind matching.
  for (KartState* state : made) states[state->kind] = state;
  kart = owner;
  for (KartState* state : states) {
    state->loadValues();
    state->reset();
    state->kart = owner;
  }
  return 0;
}

void KartStateSet::update(float dt) {
  // create keeps either all four states or none, so testing the first slot covers the set.
  if (states[0] == nullptr) return;
  const Entrant* e = kart != nullptr ? kart->getEntrant() : nullptr;
  // Without a kart or entrant the word is 0, which withdraws all four requests and lets active
  // states end normally.
  const uint64_t flags = e != nullptr ? e->perkMachine.flags.writable.mask() : 0;
  // A word of 0x500 has bits 10 and 8 set, so it requests bad fuel and ghosted and withdraws the
  // other two.
  states[KartState::kBadFuel]->setRequested(flagSet(flags, 10));
  states[KartState::kDazed]->setRequested(flagSet(flags, 9));
  states[KartState::kGhosted]->setRequested(flagSet(flags, 8));
  states[KartState::kInvulnerability]->setRequested(flagSet(flags, 7));
  for (KartState* state : states) state->step(dt);
}

void KartStateSet::reset() {
  for (KartState* state : states)
    if (state != nullptr) state->reset();
}

void KartStateSet::destroy() {
  // Taken by reference so that the slot itself becomes null, which lets create or destroy run
  // again. onEnd is not called here; a caller who wants running states ended must reset first.
  for (KartState*& state : states) {
    ktPoolDelete(pool, state);
    state = nullptr;
  }
}

bool KartStateSet::isActive(int32_t kind) const {
  const KartState* state = get(kind);
  // Reports the request, not the active flag, so it turns true before onBegin has run and false as
  // soon as a state withdraws itself.
  return state != nullptr && state->requested;
}
