// The perks' game system: it owns the perk node database, steps its load once a frame once the
// boot is over until the data is in, and then reports the catalogues. The perk runtime builds on it.
#pragma once

#include "framework/game_subsystem.h"

class KtIAllocPool;
class PerkNodesDatabase;

class PerksSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  ~PerksSystem() override;
  // The maker the program installs for GameModule's "PerksSystem"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  PerkNodesDatabase* getDatabase() const { return m_database; }
  bool isLoaded() const { return m_loaded; }
  // One log line per rarity with its perks, then the assists, jumpsuits and liveries.
  static void logCatalogues();

private:
  PerkNodesDatabase* m_database = nullptr;
  KtIAllocPool* m_heap = nullptr;
  bool m_loaded = false;
};
