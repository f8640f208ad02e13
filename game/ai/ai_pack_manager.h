// The pack manager: keeps the computer drivers near their human players by making other karts'
// power-ups ready against a kart that ran away, by letting a straggler use its item on the kart
// ahead, and by limiting how often a human is attacked.
#pragma once

#include <cstdint>

class AIDriver;
class AIManagerSystem;
class AIRaceContext;
class GameValueDatabase;
struct AIKartState;
struct GameValueEntry;
struct PealRecord;

struct PackEntry {
  int32_t kartIndex = 0;
  int32_t hitCount = 0;        // power-up hits since the last reset
  float raceDistance = 0.0f;
  float gap = 0.0f;            // paced human's race distance minus this kart's
  float humanDistance = 0.0f;  // the paced human's race distance
  PealRecord* pealRecord = nullptr;
  double assignCooldown = 0.0;   // its item was just given a target
  double protectCooldown = 0.0;  // a roll to attack it failed
  double pitCooldown = 0.0;
};

class AIPackManager {
public:
  static constexpr int32_t kKarts = 12;
  static constexpr double kAssignCooldown = 20.0;
  static constexpr double kProtectCooldown = 5.0;
  static constexpr float kAttackReach = 800.0f;  // race distance beyond which nobody attacks
  enum Value : uint32_t { kForwardBand, kRearBand, kHitLimit, kHitTimer, kPitTimer, kBand0, kBand25, kBand75, kValues };
  // A uniform float in [min, max) (the game's generator by default).
  using Draw = float (*)(float min, float max);

  AIPackManager(AIManagerSystem* manager, AIRaceContext* context);

  // Takes the "ai.pack_manager" handles (null: back to never loaded).
  void loadValues(const GameValueDatabase* database);
  // Absent keys read 0; never loaded, the band modifiers read 1 and the rest 0.
  float getValue(Value value) const;
  // Race start: the table as at construction, the hit timer at 0.
  void start(bool teamRace);
  void update(float dt);
  void onKartHit(int32_t kartIndex);

  const PackEntry& getEntry(int32_t kartIndex) const { return m_entries[kartIndex]; }
  PackEntry& getEntry(int32_t kartIndex) { return m_entries[kartIndex]; }
  const int32_t* getByGap() const { return m_byGap; }
  const int32_t* getByDistance() const { return m_byDistance; }
  // Both orderings sorted from the entries (gap magnitude, race distance; ties: higher index first).
  void sortOrderings();
  void setDraw(Draw draw) { m_draw = draw; }

private:
  void measure(float dt);
  void apply();
  void punishRunaway(int32_t a);
  void helpStraggler(int32_t a);
  bool mayAttack(int32_t victim, int32_t attacker);
  bool mayAttackHuman(int32_t victim, int32_t attacker);
  bool sameTeam(int32_t a, int32_t b) const;
  bool finished(int32_t kartIndex) const;
  int32_t positionOf(int32_t kartIndex) const;
  void assign(int32_t holder, PealRecord* record, int32_t target);

  AIManagerSystem* m_manager;
  AIRaceContext* m_context;
  double m_hitResetTimer = 0.0;
  const GameValueEntry* m_values[kValues] = {};
  bool m_loaded = false;
  bool m_teamRace = false;
  PackEntry m_entries[kKarts];
  int32_t m_byGap[kKarts];
  int32_t m_byDistance[kKarts];
  Draw m_draw;
};
