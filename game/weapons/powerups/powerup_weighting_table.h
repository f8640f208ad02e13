// The race's power-up weights: per kind, lap phase and position, for human karts, AI karts and
// perk boosts, loaded from the race's weighting table at every race set-up; and the weighted draw
// that picks a kind for a kart at a pick-up.
#pragma once

#include "progression/powerups/powerup_kind.h"

#include <cstdint>

class Entrant;
class Kart;
class KtValue;
template <class T>
class KtVector;
struct RaceRules;

class PowerupWeightingTable {
public:
  static constexpr uint32_t kSets = 3;  // human, AI, perk boost
  static constexpr uint32_t kHuman = 0, kAi = 1, kPerkBoost = 2;
  static constexpr uint32_t kPhases = 3;
  static constexpr uint32_t kPositions = 12;

  struct Entry {
    float weights[kPhases][kPositions];
    float purchaseWeight;
    uint8_t overpowered;
  };
  // What the draw needs of the kart and the race, gathered by the caller.
  struct RollInput {
    const Kart* kart = nullptr;      // null: an AI kart without entrant
    const RaceRules* rules = nullptr;  // null: every kind enabled
    float raceTime = 0.0f;
    float draw = 0.0f;  // uniform in [0, 1)
  };
  struct Result {
    int32_t kind = kPowerupNone;
    int32_t count = 0;
  };

  // Registers "toggleforcepowerups" and "setforcepoweruptype" with an initialised console, unless
  // another table holds them; the destructor takes its own away again.
  PowerupWeightingTable();
  ~PowerupWeightingTable();
  PowerupWeightingTable(const PowerupWeightingTable&) = delete;
  PowerupWeightingTable& operator=(const PowerupWeightingTable&) = delete;
  // The console commands: the force flag flipped; the forced kind by its name.
  int onToggleForceCommand(const KtVector<KtValue*>& args, const char* line);
  int onSetForceTypeCommand(const KtVector<KtValue*>& args, const char* line);
  // Every set, the timer and the cooldown marks to 0.
  void clear();
  // Replaces every weight, flag, purchase weight and the timer from the game values of the named
  // weighting table; entrants is the race's entrant count. Marks and the force setting stay.
  void load(const char* tableName, const RaceRules* rules, uint32_t entrants);
  Result selectKind(const RollInput& input, uint32_t phase, uint32_t position, int32_t excluded) const;
  bool hasWeight(const Entrant* entrant, int32_t kind) const;
  Entry* getEntry(uint32_t set, int32_t kind);
  const Entry* getEntry(uint32_t set, int32_t kind) const;
  static void setEntryWeight(Entry* entry, uint32_t phase, uint32_t position, float value);
  static void fillEntry(Entry* entry, float value);
  void setAll(float value);
  // The fixed purchase weight: 0.25 for WetWeather, Tailwind, Teleport and BottleRocket, else 0.
  static float purchaseWeightOf(int32_t kind);
  // Whether the entrant's boost bits boost kind.
  static bool hasBoostBit(const Entrant* entrant, int32_t kind);
  // The triple rule of giving by the entrant's perk flags (null: no flags).
  static Result applyTripleRule(const Entrant* entrant, int32_t kind);
  // One log line per enabled kind: its human weights of each phase.
  void log(const RaceRules* rules) const;

  Entry sets[kSets][PowerupKinds::kCount];
  uint8_t cooldownActive[PowerupKinds::kCount];
  float overpoweredTimer = 0.0f;
  uint8_t forceFlag = 0;  // set only by the console; the roll does not read it
  int32_t forcedKind = kOverdrive;

private:
  bool m_ownsCommands = false;
};
