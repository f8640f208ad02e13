// The pick-up kinds' colour schemes: handles loaded from the "PickupColours" collection, the
// cycle through a scheme's colours and the three colours the models read; and the pick-ups' other
// game values.
#include "race/pickups/race_system_pickup.h"

#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "race/pickups/pickup_component.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// The position here is the scheme index shared by m_schemes, colourStates and a pick-up's scheme,
// and the text is the instance name looked up in the collection. Reordering the names changes
// which colours each kind shows.
const char* const kSchemeNames[RaceSystemPickup::kSchemes] = {"FuelPickup",   "PowerupPickup", "SuperPickup",
                                                              "RepairPickup", "TeamPickup",    "SecretPickup",
                                                              "PlayModPickup", "TimeTrialPickup", "FloatingPickup"};
// Has static storage, so getColourScheme() can return a reference to it when there is no system or
// the index is out of range.
const PickupColourScheme kNoScheme;

// Makes a handle that was not found and an entry without a value look the same to the callers.
const GameValue* valueOf(const GameValueEntry* entry) { return entry != nullptr ? entry->value : nullptr; }

// Four floats from the colour's bytes in memory order; false when the value is missing.
bool colourOf(const GameValueEntry* entry, float (&out)[4]) {
  const uint32_t* word = GameValueColour::getColour(valueOf(entry));
  // out is left untouched on failure, so the caller picks the fallback: resetColourStates() and
  // updateColours() fill with zeros, loadColourSchemes() keeps what was there.
  if (word == nullptr) return false;
  uint8_t b[4];
  std::memcpy(b, word, 4);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(b[i]) / 255.0f;
  return true;
}

int32_t colourCount(const PickupColourScheme& s) {
  // A missing count reads as 0, which the callers treat as a scheme that does not cycle, since
  // cycling needs at least 2.
  return valueOf(s.count) != nullptr ? GameValueInt::read(s.count->value) : 0;
}

void copy4(float (&to)[4], const float (&from)[4]) { std::memcpy(to, from, sizeof(to)); }

// A game value by name as a number, 0 when absent.
float number(const char* name) { return GameValueFloat::readNumber(GameValueDatabase::findValue(name)->value); }
} // namespace

const char* RaceSystemPickup::schemeName(uint32_t index) { return index < kSchemes ? kSchemeNames[index] : ""; }

const PickupColourScheme& RaceSystemPickup::getColourScheme(uint32_t index) {
  const RaceSystemPickup* system = get();
  return system != nullptr && index < kSchemes ? system->m_schemes[index] : kNoScheme;
}

// Stores entry pointers rather than values for the schemes, and updateColours() reads through them
// on each call, so the entries must stay alive as long as m_schemes is used. Only the three part
// colours are seeded here; the cycle's from, to and target come from resetColourStates(), which
// has to run after this.
void RaceSystemPickup::loadColourSchemes() {
  GameValueDatabase* database = GameValueDatabase::instance();
  // Without a database the view is invalid and found stays 0, so each scheme takes the warning
  // branch below.
  GameValueCollection view = database != nullptr ? GameValueCollection(database, "pickups.pickup_button.colours", "PickupColours")
                                                 : GameValueCollection::initInvalid(nullptr);
  for (uint32_t k = 0; k < kSchemes; ++k) {
    PickupColourScheme& s = m_schemes[k];
    // Dropping the old handles first keeps a scheme that is missing on a reload from pointing at
    // entries of the previous load.
    s = PickupColourScheme();
    uint8_t found = 0;
    GameValueCollection entry = database != nullptr ? view.findInstanceByName(kSchemeNames[k], &found) : view;
    PickupColourState& state = colourStates[k];
    if (found == 0 || !entry.isValid()) {
      // the data should hold all nine; a missing one shows no colour rather than reading past it
      KtLog::warning("GAME", "Pickups: no colour scheme \"%s\"; its pick-ups stay uncoloured\n", kSchemeNames[k]);
      state = PickupColourState();
      continue;
    }
    char field[16];
    for (uint32_t c = 0; c < PickupColourScheme::kColours; ++c) {
      // The data numbers its colours from 1, the array from 0: c = 0 reads colour_1.
      std::snprintf(field, sizeof(field), "colour_%u", c + 1);
      s.colours[c] = entry.getField(field);
    }
    s.changeTime = entry.getField("colour_change_time");
    s.steadyTime = entry.getField("colour_steady_time");
    s.count = entry.getField("colour_count");
    s.enableButton = entry.getField("enable_button_changer");
    s.enableCylinder = entry.getField("enable_cylinder_changer");
    s.enableObject = entry.getField("enable_object_changer");
    s.buttonColour = entry.getField("button_colour");
    s.cylinderColour = entry.getField("cylinder_colour");
    s.objectColour = entry.getField("object_colour");
    (void)colourOf(s.buttonColour, state.button);
    (void)colourOf(s.cylinderColour, state.cylinder);
    (void)colourOf(s.objectColour, state.object);
  }
}

// Puts each scheme in its steady phase on colour_1, with colour_2 as the colour to blend to.
void RaceSystemPickup::resetColourStates() {
  for (uint32_t k = 0; k < kSchemes; ++k) {
    const PickupColourScheme& s = m_schemes[k];
    PickupColourState& state = colourStates[k];
    state.changing = 0, state.timer = 0.0f, state.broken = 0;
    if (!colourOf(s.colours[0], state.from)) std::fill(std::begin(state.from), std::end(state.from), 0.0f);
    copy4(state.current, state.from);
    // With fewer than two colours the cycle never runs and current stays at colour_1, which a part
    // with its changer enabled still shows.
    if (colourCount(s) >= 2) {
      state.target = 1;
      if (!colourOf(s.colours[1], state.to)) {
        KtLog::warning("GAME", "Pickups: colour scheme \"%s\" has no colour_2; it keeps its fixed colours\n", kSchemeNames[k]);
        // broken stops the cycle and also makes updateColours() use the fixed colours for all
        // three parts, even those with the changer enabled. The next reset clears it.
        state.broken = 1;
      }
    }
  }
}

// Called from updateColours() once a blend has ended, and there only for schemes with two or more
// colours.
void RaceSystemPickup::nextTarget(uint32_t k) {
  const PickupColourScheme& s = m_schemes[k];
  PickupColourState& state = colourStates[k];
  // The cap keeps target inside the colours array when the data states a larger count.
  const uint32_t n = static_cast<uint32_t>(std::min<int32_t>(colourCount(s), PickupColourScheme::kColours));
  // Wraps round to the first colour: with three colours, target goes 1, 2, 0, 1.
  state.target = n != 0 ? (state.target + 1) % n : 0;
  if (!colourOf(s.colours[state.target], state.to)) {
    KtLog::warning("GAME", "Pickups: colour scheme \"%s\" has no colour_%u; it keeps its fixed colours\n", kSchemeNames[k],
                   state.target + 1);
    state.broken = 1;
  }
}

// Each cycling scheme alternates between holding its colour for the steady time and blending to
// the next for the change time. The result is then shared out to button, cylinder and object,
// which the pick-ups read through getColourState().
void RaceSystemPickup::updateColours(float dt) {
  for (uint32_t k = 0; k < kSchemes; ++k) {
    const PickupColourScheme& s = m_schemes[k];
    PickupColourState& state = colourStates[k];
    if (colourCount(s) >= 2 && state.broken == 0) {
      const float steady = GameValueFloat::readNumber(valueOf(s.steadyTime));
      const float change = GameValueFloat::readNumber(valueOf(s.changeTime));
      if (state.changing == 0) {
        // Clamping makes the ratio land exactly on 1: with a steady time of 2.0, a timer at 1.9
        // and a dt of 0.2 it stops at 2.0 and the blend starts on the next update. The spare 0.1
        // is dropped.
        state.timer = std::min(state.timer + dt, steady);
        // A steady time of 0 or less never starts a blend, so the scheme stays on its present
        // colour.
        if (steady > 0.0f && state.timer / steady >= 1.0f) state.changing = 1, state.timer = 0.0f;
      } else {
        state.timer = std::min(state.timer + dt, change);
        // A change time of 0 or less gives t = 1, a jump to the next colour in one update rather
        // than a division by zero.
        const float t = change > 0.0f ? std::clamp(state.timer / change, 0.0f, 1.0f) : 1.0f;
        for (int c = 0; c < 3; ++c) state.current[c] = std::pow(state.from[c] + t * (state.to[c] - state.from[c]), 2.2f);
        // Alpha takes no part in the blend and is 1 whatever the data holds.
        state.current[3] = 1.0f;
        if (t >= 1.0f) {
          state.changing = 0, state.timer = 0.0f;
          copy4(state.from, state.current);
          // May set broken. As cycling is worked out below this, the parts fall back to their
          // fixed colours in the same update.
          nextTarget(k);
        }
      }
    }
    const bool cycling = state.broken == 0;
    // out is a reference into the colour state, so writing to a part in the loop changes what the
    // pick-ups see.
    const struct {
      const GameValueEntry* enable;
      const GameValueEntry* fixed;
      float (&out)[4];
    } kParts[3] = {{s.enableButton, s.buttonColour, state.button},
                   {s.enableCylinder, s.cylinderColour, state.cylinder},
                   {s.enableObject, s.objectColour, state.object}};
    for (const auto& part : kParts) {
      // A missing enable value counts as off. The part then shows its fixed colour, or zeros
      // without one.
      if (cycling && valueOf(part.enable) != nullptr && GameValueBool::read(part.enable->value)) copy4(part.out, state.current);
      else if (!colourOf(part.fixed, part.out)) std::fill(std::begin(part.out), std::end(part.out), 0.0f);
    }
  }
}

// Copies the numbers, unlike the colour schemes' handles: a game value changed later has no effect
// until load() runs again.
void PickupTuning::load() {
  // Each row ties a value's name to a member of PickupTuning, so a further value needs only its
  // float field and one row here.
  const struct {
    const char* name;
    float PickupTuning::*field;
  } kValues[] = {
      {"pickups.pickup_button.button.activation_time", &PickupTuning::buttonActivation},
      {"pickups.pickup_button.button.active_to_normal_time", &PickupTuning::buttonActiveToNormal},
      {"pickups.pickup_button.button.pressed_time", &PickupTuning::buttonPressed},
      {"pickups.pickup_button.button.on_release_time", &PickupTuning::buttonOnRelease},
      {"pickups.pickup_button.button.button_depression", &PickupTuning::buttonDepression},
      {"pickups.pickup_button.cylinder.activation_time", &PickupTuning::cylinderActivation},
      {"pickups.pickup_button.cylinder.active_to_normal_time", &PickupTuning::cylinderActiveToNormal},
      {"pickups.pickup_button.cylinder.pressed_time", &PickupTuning::cylinderPressed},
      {"pickups.pickup_button.cylinder.max_emission", &PickupTuning::cylinderMaxEmission},
      {"pickups.pickup_button.cylinder.normal_emission", &PickupTuning::cylinderNormalEmission},
      {"pickups.pickup_button.object.activation_time", &PickupTuning::objectActivation},
      {"pickups.pickup_button.object.active_to_normal_time", &PickupTuning::objectActiveToNormal},
      {"pickups.pickup_button.object.pressed_time", &PickupTuning::objectPressed},
      {"pickups.respawn_time.powerup", &PickupTuning::powerupRespawn},
      {"pickups.pickup_button.height_offset.star", &PickupTuning::starHeightOffset},
      {"pickups.floating_pickup.spawn_time", &PickupTuning::floatSpawn},
      {"pickups.floating_pickup.collect_time", &PickupTuning::floatCollect},
      {"pickups.floating_pickup.spawn_height", &PickupTuning::floatSpawnHeight},
      {"pickups.floating_pickup.bounce_speed", &PickupTuning::floatBounceSpeed},
      {"pickups.floating_pickup.bounce_amount", &PickupTuning::floatBounceAmount},
      {"pickups.floating_pickup.respawn_time", &PickupTuning::floatRespawn},
      {"fuel.refuel_amount", &PickupTuning::refuelAmount},
      {"fuel.fuel_tank_capacity", &PickupTuning::fuelTankCapacity},
      {"fuel.spawn_time", &PickupTuning::fuelSpawn},
      {"fuel.despawn_time", &PickupTuning::fuelDespawn},
      {"fuel.respawn_time", &PickupTuning::fuelRespawn},
  };
  for (const auto& v : kValues) this->*v.field = number(v.name);
}
