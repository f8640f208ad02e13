// The kart effect names of "kart_vfx." and their one-time read.
#include "kart/vfx/kart_vfx_definitions.h"

#include "gamevalues/game_value.h"
#include "gamevalues/game_value_database.h"
#include "kart/vfx/kart_vfx_effects.h"

#include <cstring>
#include <map>
#include <string>

namespace KartVFXDefinitions {

// Lists the game-value keys for a kart's effects and resolves them to database entries in one
// pass. load looks up each listed key and keeps the entry pointer in a map; text, integer and
// number then search that map alone. So load has to run first, and a key that load does not read
// gives the default even if the database holds it. The map does not own the entries, so it must
// not be used after the database has gone.
const KeyPair kBoostParticles[7] = {
    {"kart_vfx.RacingLine.Short.pfx_name", "kart_vfx.RacingLine.Short.pfx_at_pt"}, {nullptr, nullptr},
    {"kart_vfx.RacingLine.Medium.pfx_name", "kart_vfx.RacingLine.Medium.pfx_at_pt"}, {nullptr, nullptr},
    {"kart_vfx.RacingLine.Long.pfx_name", "kart_vfx.RacingLine.Long.pfx_at_pt"}, {nullptr, nullptr},
    {"kart_vfx.Tailwind.pfx_name", "kart_vfx.Tailwind.pfx_at_pt"}};
const KeyPair kLoopParticles[7] = {
    {"kart_vfx.RacingLine.Short.loop_pfx_name", "kart_vfx.RacingLine.Short.loop_pfx_at_pt"}, {nullptr, nullptr},
    {"kart_vfx.RacingLine.Medium.loop_pfx_name", "kart_vfx.RacingLine.Medium.loop_pfx_at_pt"}, {nullptr, nullptr},
    {"kart_vfx.RacingLine.Long.loop_pfx_name", "kart_vfx.RacingLine.Long.loop_pfx_at_pt"}, {nullptr, nullptr},
    {nullptr, nullptr}};
const KeyPair kRibbons[7] = {
    {"kart_vfx.RacingLine.Short.ribbon_name", "kart_vfx.RacingLine.Short.ribbon_at_pt"},
    {"kart_vfx.RacingLine.Short.ribbon_name_2", "kart_vfx.RacingLine.Short.ribbon_at_pt_2"},
    {"kart_vfx.RacingLine.Medium.ribbon_name", "kart_vfx.RacingLine.Medium.ribbon_at_pt"},
    {"kart_vfx.RacingLine.Medium.ribbon_name_2", "kart_vfx.RacingLine.Medium.ribbon_at_pt_2"},
    {"kart_vfx.RacingLine.Long.ribbon_name", "kart_vfx.RacingLine.Long.ribbon_at_pt"},
    {"kart_vfx.RacingLine.Long.ribbon_name_2", "kart_vfx.RacingLine.Long.ribbon_at_pt_2"},
    {"kart_vfx.Tailwind.ribbon_name", "kart_vfx.Tailwind.ribbon_at_pt"}};

using namespace KartVFXHandle;
// The rows run through handles 14 to 45 without a gap, 32 in all. Families add an offset to their
// first handle: kBubbleBurst + 2 is 27, just below kEcmAttacker at 28, and kStatusIcon + 3 is 45,
// just below kPowerslide at 46. A longer family would run into the next handle's number.
const Roster kRoster[] = {
    {kSuperSpeed, "kart_vfx.superSpeed.pfx_name", "kart_vfx.superSpeed.pfx_at_pt"},
    {kLightSparks, "kart_vfx.Damage.Light.Spark.pfx_name", "kart_vfx.Damage.Light.Spark.pfx_at_pt"},
    {kHeavySparks, "kart_vfx.Damage.Heavy.Spark.pfx_name", "kart_vfx.Damage.Heavy.Spark.pfx_at_pt"},
    {kDamageNose, "kart_vfx.Damage.Parts.Nose.pfx_name", "kart_vfx.Damage.Parts.Nose.pfx_at_pt"},
    {kDamageEngine, "kart_vfx.Damage.Parts.Engine.pfx_name", "kart_vfx.Damage.Parts.Engine.pfx_at_pt"},
    {kDamageLeft, "kart_vfx.Damage.Parts.Left.pfx_name", "kart_vfx.Damage.Parts.Left.pfx_at_pt"},
    {kDamageRight, "kart_vfx.Damage.Parts.Right.pfx_name", "kart_vfx.Damage.Parts.Right.pfx_at_pt"},
    {kEcm, "kart_vfx.ECM.pfx_name", "kart_vfx.ECM.pfx_at_pt"},
    {kTailwindImpact, "kart_vfx.Tailwind.impact_pfx_name", "kart_vfx.Tailwind.impact_pfx_at_pt"},
    {kDustBurst, "kart_vfx.DustBurst.pfx_name", "kart_vfx.DustBurst.pfx_at_pt"},
    {kBottleRocketPress, "kart_vfx.BottleRocketButtonPress.pfx_name", "kart_vfx.BottleRocketButtonPress.pfx_at_pt"},
    {kBubbleBurst + 0, "kart_vfx.BubbleBurst.Red.pfx_name", "kart_vfx.BubbleBurst.Red.pfx_at_pt"},
    {kBubbleBurst + 1, "kart_vfx.BubbleBurst.Blue.pfx_name", "kart_vfx.BubbleBurst.Blue.pfx_at_pt"},
    {kBubbleBurst + 2, "kart_vfx.BubbleBurst.Purple.pfx_name", "kart_vfx.BubbleBurst.Purple.pfx_at_pt"},
    {kEcmAttacker, "kart_vfx.ECMAttacker.pfx_name", "kart_vfx.ECMAttacker.pfx_at_pt"},
    {kConfettiSwarm, "kart_vfx.ConfettiSwarm.name", "kart_vfx.ConfettiSwarm.at_pt"},
    {kBurnout, "kart_vfx.startline.burnout.name", "kart_vfx.startline.burnout.at_pt"},
    {kDematerialise, "kart_vfx.Teleport.dematerialise_name", "kart_vfx.Teleport.dematerialise_at"},
    {kMaterialise, "kart_vfx.Teleport.materialise_name", "kart_vfx.Teleport.materialise_at"},
    {kTeleportTrail, "kart_vfx.Teleport.wheel_trail_name", "kart_vfx.Teleport.wheel_trail_at"},
    {kPickupSwirl, "kart_vfx.PickupSwirl.effect_name", "kart_vfx.PickupSwirl.attachment_name"},
    {kScreenConfetti, "kart_vfx.ConfettiScreenSpace.effectName", nullptr},
    {kScreenBoost, "kart_vfx.BoostScreenSpace.pfx_name", nullptr},
    {kScreenSafetyCar, "kart_vfx.SafetyCarScreenSpace.effectName", nullptr},
    {kWeaponStatic, "weapon.VFX.static.effectName", nullptr},
    {kKartCollision, "kart_vfx.collision.karttokart.pfx_name", nullptr},
    {kBadFuel, "kart_vfx.bad_fuel.effect_name", "kart_vfx.bad_fuel.attachment_name"},
    {kInvulnerable, "kart_vfx.invulnerable.effect_name", "kart_vfx.invulnerable.attachment_name"},
    {kStatusIcon + 0, "kart_vfx.status_icon.effect_name.good", "kart_vfx.status_icon.attachment_name"},
    {kStatusIcon + 1, "kart_vfx.status_icon.effect_name.bad", "kart_vfx.status_icon.attachment_name"},
    {kStatusIcon + 2, "kart_vfx.status_icon.effect_name.coins", "kart_vfx.status_icon.attachment_name"},
    {kStatusIcon + 3, "kart_vfx.status_icon.effect_name.other", "kart_vfx.status_icon.attachment_name"},
};
// Users of the header see kRoster without its length and cannot take its size, so the count is
// exported. It follows the array, so load picks up an added row by itself.
const uint32_t kRosterCount = sizeof(kRoster) / sizeof(kRoster[0]);
// These names have no attachment keys beside them, so load reads just the four.
const char* const kPowerslide[4] = {"kart_vfx.powerslide.effect_name_charging", "kart_vfx.powerslide.effect_name_low",
                                    "kart_vfx.powerslide.effect_name_medium", "kart_vfx.powerslide.effect_name_high"};

namespace {
// The entries by key, filled by load (entries live as long as the game-value database).
std::map<std::string, const GameValueEntry*>& table() {
  // Built on first use, so the map exists whenever load or a reader is first called, whatever the
  // order of static initialisation.
  static std::map<std::string, const GameValueEntry*> s_table;
  return s_table;
}
void read(const char* key) {
  // Unused list entries and screen effects have null keys, and building a std::string from null is
  // undefined. When the lookup finds nothing, the null is stored too, and the readers treat it
  // like an absent key. The four status icons share one attachment key, which simply overwrites
  // its own entry.
  if (key != nullptr) table()[key] = GameValueDatabase::findValue(key);
}
const GameValueEntry* entryOf(const char* key) {
  if (key == nullptr) return nullptr;
  // find leaves the map unchanged, where operator[] would add a null entry for each unknown key
  // asked for.
  const auto found = table().find(key);
  return found != table().end() ? found->second : nullptr;
}
} // namespace

void load() {
  // A repeated load starts empty, so no pointer from the earlier read survives.
  table().clear();
  // The arrays become plain pointers in this list and lose their length, so the 7 below must match
  // the declared size of all three.
  for (const KeyPair* list : {kBoostParticles, kLoopParticles, kRibbons})
    for (uint32_t i = 0; i < 7; ++i) {
      read(list[i].name);
      read(list[i].attachment);
    }
  for (uint32_t i = 0; i < kRosterCount; ++i) {
    read(kRoster[i].name);
    read(kRoster[i].attachment);
  }
  for (const char* key : kPowerslide) read(key);
  // These two belong to no array above. Without their own reads, a query for either would give the
  // default, as the readers see nothing but the map.
  read("kart_vfx.superSpeed.playassist_id");
  read("kart_vfx.superSpeed.minspeed_percentage");
}

// The caller picks the reader that fits the key's type, since nothing here compares the two. The
// result is never null for a key that was not found, so it can be tested by its first character.
const char* text(const char* key) {
  const GameValueEntry* entry = entryOf(key);
  return entry != nullptr ? GameValueString::read(entry->value) : "";
}

int32_t integer(const char* key) {
  const GameValueEntry* entry = entryOf(key);
  return entry != nullptr ? GameValueInt::read(entry->value) : 0;
}

// A result of 0 can mean a missing key or a stored zero; the two cannot be told apart here.
float number(const char* key) {
  const GameValueEntry* entry = entryOf(key);
  return entry != nullptr ? GameValueFloat::read(entry->value) : 0.0f;
}

} // namespace KartVFXDefinitions
