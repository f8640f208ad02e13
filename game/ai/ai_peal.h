// Power-up timing of the computer drivers: a record per AI kart holding a power-up whose value
// climbs by random steps until it reaches the kind's threshold, when the driver may use it. The
// pack manager may make a record ready at once and name a target.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

class AIDriver;
class AIManagerSystem;
class GameValueDatabase;
class KtIAllocPool;
struct GameValueEntry;

struct PealRecord {
  AIDriver* driver = nullptr;
  AIDriver* target = nullptr;  // named by the pack manager, else null
  int32_t kind = 19;
  float threshold = 0.0f;
  float value = 0.0f;
  double readyTime = 0.0;  // seconds the value has been at or above the threshold
  double timer = 0.0;      // seconds to the next step
  float scale = 1.0f;      // of the steps
  int32_t category = 0;    // 0 fired forward, 1 dropped behind, 2 used on oneself
  float dump = 0.0f;       // chance the driver discards the item instead

  void makeReady() { value = threshold; }
  void setTarget(AIDriver* driver) { target = driver; }
};

class AIPeal {
public:
  static constexpr int32_t kKinds = 19;
  // The tuning of one power-up kind.
  struct KindTuning {
    float starting, threshold, min, max, dump;
  };
  // How the random steps are drawn: a uniform float in [min, max) (the game's generator by default).
  using Draw = float (*)(float min, float max);

  AIPeal(AIManagerSystem* manager, KtIAllocPool* pool);

  // The usage category of a power-up kind; kinds 17 and above count as 2.
  static int32_t categoryOf(int32_t kind);
  // Takes the "ai.peal" handles (null: back to the built-in defaults).
  void loadValues(const GameValueDatabase* database);
  KindTuning getTuning(int32_t kind) const;
  double getInterval() const;

  // Race start: no records.
  void start() { m_records.clear(); }
  // A record for the kart's held kind, for an active driver whose kart has a power-up holder; 12
  // (logged) when the list cannot grow.
  [[nodiscard]] KtErrorCode addRecord(int32_t kartIndex);
  // Drops the kart's record; with the holder's continuation flag set it stays, its value cut to
  // min(value, threshold) / 3.
  void removeRecord(int32_t kartIndex);
  void update(float dt);

  PealRecord* findRecord(int32_t kartIndex);
  const PealRecord* findRecord(int32_t kartIndex) const;
  // Ready once the value reached the threshold; a kart without a record is ready only when its
  // driver paces no human.
  bool isReady(int32_t kartIndex) const;
  bool hasBeenReadyLong(int32_t kartIndex) const;
  float getDump(int32_t kartIndex) const;
  // The kart index of the record's target driver, -1 when none.
  int32_t getTarget(int32_t kartIndex) const;
  uint32_t getRecordCount() const { return m_records.count(); }
  const PealRecord& getRecord(uint32_t i) const { return m_records[i]; }
  void setDraw(Draw draw) { m_draw = draw; }

private:
  AIManagerSystem* m_manager;
  KtVector<PealRecord> m_records;
  const GameValueEntry* m_interval = nullptr;
  const GameValueEntry* m_kinds[kKinds][5] = {};  // starting, threshold, min, max, dump
  bool m_loaded = false;
  Draw m_draw;
};
