// The computer drivers as a field: owns the power-up timing and the pack manager and runs the
// spread step that paces each driver against its human player.
#pragma once

#include "ai/ai_pack_manager.h"
#include "ai/ai_peal.h"

#include <cstdint>

class AIManagerSystem;
class GameValueDatabase;
class KtIAllocPool;

class AIRaceContext {
public:
  AIRaceContext(AIManagerSystem* manager, KtIAllocPool* pool);

  void activate(const GameValueDatabase* database);
  // Race start: the AI constants, spreading on, empty peal and pack table.
  void start();
  // Peal, pack manager, the "useBoost" hint, then the spread step.
  void update(float dt);
  void onPowerupCollected(int32_t kartIndex) { (void)m_peal.addRecord(kartIndex); }
  void onPowerupCleared(int32_t kartIndex) { m_peal.removeRecord(kartIndex); }
  void onKartHit(int32_t kartIndex) { m_packManager.onKartHit(kartIndex); }

  bool isSpreadEnabled() const { return spreadEnabled != 0; }
  void setSpreadBaseOffset(float offset) { spreadBaseOffset = offset; }
  // (distance - L) / (laps L) in [0, 1], L the lap length; 0 without laps or track, or before the first lap is done.
  float raceFraction(float distance) const;

  AIPeal& getPeal() { return m_peal; }
  const AIPeal& getPeal() const { return m_peal; }
  AIPackManager& getPackManager() { return m_packManager; }
  AIManagerSystem* getManager() const { return m_manager; }

  uint8_t spreadEnabled = 1;
  float spreadBaseOffset = 0.0f;

private:
  void applyUseBoostHints();
  void spread();

  AIManagerSystem* m_manager;
  AIPeal m_peal;
  AIPackManager m_packManager;
};
