// The kart parameter table: resolution of the handles at the first load and the blended reads.
#include "kart/kart_parameter_table.h"

#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/gamevalues/game_value_xy_curve.h"
#include "player.h"
#include "progression/entrants/entrant.h"

namespace {
// Resolves the names of the karts' game values to entry handles once, into a static table, and
// answers reads through those handles. The first load walks the modifier, response, boost and
// class collections to fill s_table; the getters then index it by enum and fetch the number behind
// the handle at the time of the call. A kart's own record adds its class blend and play modifiers,
// so two karts can read one slot and get different numbers. With no handles the float reads give
// 0, but modifiers give 1. The name arrays must keep the order of the enums that index them.
struct KeyInfo {
  const char* name;
  KartParam::Kind kind;
  uint8_t twoClasses;
};
// Built from the same key list as the Slot enum, so a slot is also the index of its name, kind and
// class flag.
constexpr KeyInfo kKeys[] = {
#define KART_PARAM_INFO(id, key, kind, twoClasses) {key, KartParam::Kind::kind, twoClasses},
    KART_PARAMETER_KEYS(KART_PARAM_INFO)
#undef KART_PARAM_INFO
};
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == KartParam::kCount);

constexpr uint32_t kModifiers = static_cast<uint32_t>(KartModifierKind::Count);
constexpr uint32_t kBoosts = static_cast<uint32_t>(KartBoostKind::Count);
constexpr uint32_t kResponses = static_cast<uint32_t>(KartResponseField::Count);
// Indexed by KartModifierKind, which starts with medium; KartBoostKind starts with short. The
// enums cannot stand in for each other: 0 is boost_medium here but the short timing in the boost
// table.
constexpr const char* kModifierNames[kModifiers] = {
    "boost_medium", "boost_short", "boost_long", "boost_tiny", "boost_startline",
    "rough_ground", "offroad_teammodifier", "damage_minor", "damage_major", "powerup_hitreaction",
    "powerup_hitreaction_bubbled", "in_bubble", "slipstream", "wheelSpinStart", "hazard_slower"};
constexpr const char* kModifierFields[3] = {"MaxSpeed", "Acceleration", "Turning"};
constexpr const char* kBoostFields[4] = {"duration", "blendInDuration", "blendOutDuration", "fullThrottleDuration"};
constexpr const char* kResponseFields[kResponses] = {"responseSpeed",      "responseSpeedMax",
                                                     "attackerResponseWeighting", "responseYaw",
                                                     "responseYawMax",     "attackerResponseYawWeighting"};

// Plain static storage: the table is never owned and never freed.
struct Table {
  // Set by the first load even when there was no database, so it tells that a load was tried, not
  // that handles exist.
  uint8_t loaded = 0;
  const GameValueEntry* modifiers[kModifiers][3] = {};
  const GameValueEntry* boosts[kBoosts][4] = {};
  const GameValueEntry* responses[kResponses] = {};
  // The first index is the class. A key without a class-1 value keeps a null in row 1, which the
  // blended getters take as "class 0 as it is".
  const GameValueEntry* classValues[2][KartParam::kCount] = {};
  // The bit is kind x 3 + field, so 15 kinds use bits 0 to 44; the mask has room for 21 kinds.
  uint64_t absentModifierLogged = 0;  // one bit a modifier value
};
Table s_table;

float readFloat(const GameValueEntry* entry) { return GameValueFloat::readNumber(entry != nullptr ? entry->value : nullptr); }

// A value stored as a float is cut toward zero, so 2.9 reads 2.
int32_t readInt(const GameValueEntry* entry) {
  const GameValue* value = entry != nullptr ? entry->value : nullptr;
  if (value != nullptr && value->getType() == GameValueType::kFloat) return static_cast<int32_t>(GameValueFloat::read(value));
  return GameValueInt::read(value);
}

void resolve(const GameValueDatabase* values) {
  GameValueCollection modifiers(values, "kart_modifiers", "modifier");
  for (uint32_t m = 0; m < kModifiers; ++m) {
    GameValueCollection instance = modifiers.findInstanceByName(kModifierNames[m]);
    for (uint32_t f = 0; f < 3; ++f) s_table.modifiers[m][f] = instance.getField(kModifierFields[f]);
  }
  GameValueCollection response =
      GameValueCollection(values, "kart_collision.karttokart", "karttokart").findInstanceByName("response");
  for (uint32_t f = 0; f < kResponses; ++f) s_table.responses[f] = response.getField(kResponseFields[f]);
  GameValueCollection timings(values, "kart_boost", "timings");
  const char* boostNames[4] = {"short", "medium", "long", "tiny"};
  for (uint32_t b = 0; b < kBoosts; ++b) {
    // Index 4, the start-line boost, sits in a collection of its own. The test on b also keeps
    // boostNames, which has four names, from being read past its end.
    GameValueCollection instance = b < 4 ? timings.findInstanceByName(boostNames[b])
                                         : GameValueCollection(values, "kart_boost.startline", "timings")
                                               .findInstanceByName("boost");
    for (uint32_t f = 0; f < 4; ++f) s_table.boosts[b][f] = instance.getField(kBoostFields[f]);
  }
  // Single-class keys come from the first Common instance, two-class keys from the first two
  // Interpolated ones, whose order decides which is class 0.
  GameValueCollection common = GameValueCollection(values, "_kart", "Common").getInstance(0);
  GameValueCollection interpolated(values, "_kart", "Interpolated");
  GameValueCollection class0 = interpolated.getInstance(0);
  GameValueCollection class1 = interpolated.getInstance(1);
  for (uint32_t k = 0; k < KartParam::kCount; ++k) {
    if (kKeys[k].twoClasses != 0) {
      s_table.classValues[0][k] = class0.getField(kKeys[k].name);
      s_table.classValues[1][k] = class1.getField(kKeys[k].name);
    } else {
      s_table.classValues[0][k] = common.getField(kKeys[k].name);
    }
  }
}

// Scheme 0 covers a missing entrant or player; the turn getters handle it apart, so it does not
// reach their analogue defaults.
int32_t schemeOf(const Entrant* entrant) {
  const Player* player = entrant != nullptr ? entrant->player : nullptr;
  return player != nullptr ? player->getControlScheme() : 0;
}
} // namespace

const char* KartParam::keyName(Slot slot) { return slot < kCount ? kKeys[slot].name : ""; }
KartParam::Kind KartParam::kindOf(Slot slot) { return slot < kCount ? kKeys[slot].kind : Kind::Float; }
bool KartParam::hasTwoClasses(Slot slot) { return slot < kCount && kKeys[slot].twoClasses != 0; }

void KartParameterTable::load(KartClassParameters& record, const Entrant* entrant) {
  load(record, entrant, GameValueDatabase::instance());
}

void KartParameterTable::load(KartClassParameters& record, const Entrant* entrant, const GameValueDatabase* values) {
  // Done before the loaded test because it belongs to the record, not the table: later karts need
  // it too. A null entrant leaves the record's earlier pointer in place.
  if (entrant != nullptr) record.playModifiers = &entrant->playModifierData;
  if (s_table.loaded != 0) return;
  s_table.loaded = 1;  // set first: the handles never change after the first load
  // loaded is already set, so a database that turns up later is not picked up until unload clears
  // the flag.
  if (values == nullptr) {
    KtLog::warning("GAME", "KartParameterTable: no game values; every kart value reads 0\n");
    return;
  }
  resolve(values);
}

bool KartParameterTable::isLoaded() { return s_table.loaded != 0; }
// A fresh table nulls the handles, lets the next load resolve again and clears the logged bits, so
// absent modifiers are reported once more.
void KartParameterTable::unload() { s_table = Table(); }

const GameValueEntry* KartParameterTable::getHandle(KartParam::Slot slot, uint32_t cls) {
  return slot < KartParam::kCount && cls < 2 ? s_table.classValues[cls][slot] : nullptr;
}

// Applies no blend and no play modifier, so the result does not depend on which kart asks.
float KartParameterTable::getTopClassMaxForwardSpeed() {
  const GameValueEntry* top = s_table.classValues[1][KartParam::handling_KCSV_maximumSpeedForwards];
  return readFloat(top != nullptr ? top : s_table.classValues[0][KartParam::handling_KCSV_maximumSpeedForwards]);
}

float KartParameterTable::getModifier(KartModifierKind kind, KartModifierField field) {
  const uint32_t m = static_cast<uint32_t>(kind);
  const uint32_t f = static_cast<uint32_t>(field);
  if (m >= kModifiers || f >= 3) return 1.0f;
  const GameValueEntry* entry = s_table.modifiers[m][f];
  // A missing entry and an entry without a value both count as absent; a stored 0 is still
  // returned as 0.
  if (entry != nullptr && entry->value != nullptr) return readFloat(entry);
  // Slipstream is kind 12, so its Acceleration (field 1) has bit 12 x 3 + 1 = 37. The one is 64
  // bits wide because a 32-bit one could not reach that far.
  const uint64_t bit = uint64_t{1} << (m * 3 + f);
  if ((s_table.absentModifierLogged & bit) == 0) {
    s_table.absentModifierLogged |= bit;
    KtLog::warning("GAME", "kart modifier %s.%s is absent: it reads 1\n", kModifierNames[m], kModifierFields[f]);
  }
  return 1.0f;
}

float KartParameterTable::readNumber(const GameValueEntry* entry) { return readFloat(entry); }

// Goes past the table: the name is looked up on each call, so this does not depend on load.
float KartParameterTable::readNamed(const char* name) { return readFloat(GameValueDatabase::findValue(name)); }

float KartParameterTable::getBoostTiming(KartBoostKind kind, KartBoostField field) {
  const uint32_t b = static_cast<uint32_t>(kind);
  const uint32_t f = static_cast<uint32_t>(field);
  return b < kBoosts && f < 4 ? readFloat(s_table.boosts[b][f]) : 0.0f;
}

float KartParameterTable::getResponse(KartResponseField field) {
  const uint32_t f = static_cast<uint32_t>(field);
  return f < kResponses ? readFloat(s_table.responses[f]) : 0.0f;
}

// With class values 20 and 30 and a blend of 0.25 the result is 20 + 0.25 x 10 = 22.5. The blend
// is not clamped here, so one outside 0..1 extrapolates.
float KartClassParameters::getFloat(KartParam::Slot slot) const {
  if (slot >= KartParam::kCount) return 0.0f;
  const float p = readFloat(s_table.classValues[0][slot]);
  const GameValueEntry* second = s_table.classValues[1][slot];
  // The test is on the handle, not its value: a class-1 entry that exists but is empty is blended
  // in as 0.
  if (second == nullptr) return p;
  return p + classBlend * (readFloat(second) - p);
}

int32_t KartClassParameters::getInt(KartParam::Slot slot) const {
  if (slot >= KartParam::kCount) return 0;
  const int32_t p = readInt(s_table.classValues[0][slot]);
  const GameValueEntry* second = s_table.classValues[1][slot];
  if (second == nullptr) return p;
  // The cast cuts the difference, not the sum, so the result leans toward class 0: 10 and 13 at
  // 0.5 give 10 + 1 = 11, while 13 and 10 give 13 - 1 = 12.
  return p + static_cast<int32_t>(classBlend * static_cast<float>(readInt(second) - p));
}

const GameValue* KartClassParameters::getValue(KartParam::Slot slot, uint32_t cls) {
  const GameValueEntry* entry = KartParameterTable::getHandle(slot, cls);
  return entry != nullptr ? entry->value : nullptr;
}

float KartClassParameters::getMaxForwardSpeed() const {
  const float speed = getFloat(KartParam::handling_KCSV_maximumSpeedForwards);
  // The multiplier comes after the blend: 20 and 30 at 0.5 with a multiplier of 1.2 give 25 x 1.2
  // = 30.
  return playModifiers != nullptr ? speed * playModifiers->getValue(PlayModifierData::kKartSpeedMultiplier) : speed;
}

float KartClassParameters::getTurnSpeed(const Entrant* entrant) const {
  // Scheme 5 takes the analogue key here through the default, though getTurnSpeedLerp has keys of
  // its own for it.
  switch (schemeOf(entrant)) {
  case 0:
  case 1: return getFloat(KartParam::handling_KCSV_turnSpeed);
  case 3: return getFloat(KartParam::handling_KCSV_turnSpeedDigital);
  case 4: return getFloat(KartParam::handling_KCSV_turnSpeedDPad);
  default: return getFloat(KartParam::handling_KCSV_turnSpeedAnalogue);
  }
}

float KartClassParameters::getTurnSpeedLerp(const Entrant* entrant, bool release) const {
  using namespace KartParam;
  const int32_t scheme = schemeOf(entrant);
  // Without this return scheme 0 would fall through to the analogue defaults of the switches
  // below.
  if (scheme == 0) return getFloat(handling_KCSV_turnSpeedLerp);  // no player: release does not matter
  if (release) {
    switch (scheme) {
    case 1: return getFloat(handling_KCSV_turnSpeedLerpRelease);
    case 3: return getFloat(handling_KCSV_turnSpeedLerpReleaseDigital);
    case 4: return getFloat(handling_KCSV_turnSpeedLerpReleaseDPad);
    case 5: return getFloat(handling_KCSV_turnSpeedLerpReleaseAnaloguePad);
    default: return getFloat(handling_KCSV_turnSpeedLerpReleaseAnalogue);
    }
  }
  switch (scheme) {
  case 1: return getFloat(handling_KCSV_turnSpeedLerp);
  case 3: return getFloat(handling_KCSV_turnSpeedLerpDigital);
  case 4: return getFloat(handling_KCSV_turnSpeedLerpDPad);
  case 5: return getFloat(handling_KCSV_turnSpeedLerpAnaloguePad);
  default: return getFloat(handling_KCSV_turnSpeedLerpAnalogue);
  }
}

float KartClassParameters::getAnaloguePadTurn(const Entrant* entrant, float x) const {
  if (schemeOf(entrant) != 5) return x;
  // An x of -0.4 reads the curve at 0 and one of 1.4 reads it at 1, so the sign of x does not
  // survive.
  const float t = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
  const auto at = [t](const GameValue* value) {
    const GameValueXYCurveData* curve = GameValueXYCurve::getCurve(value);
    return curve != nullptr ? GameValueXYCurve::evaluate(*curve, t) : 0.0f;
  };
  const float p = at(getValue(KartParam::handling_KCSV_turnSpeedAnaloguePadGraph, 0));
  const GameValue* second = getValue(KartParam::handling_KCSV_turnSpeedAnaloguePadGraph, 1);
  // As in getFloat, the handle decides whether to blend. The two curves' results at the same t are
  // blended, not their points.
  return KartParameterTable::getHandle(KartParam::handling_KCSV_turnSpeedAnaloguePadGraph, 1) == nullptr
             ? p
             : p + classBlend * (at(second) - p);
}
