// The power-up tests' fixture over the karts' one: the four grid karts (kart 0 a player's, the
// others computer drivers) in a running race, a power-up manager, the power-up messages delivered
// here as the race system registers them, the race settings with every kind enabled, and helpers
// that write a weighting table's game values.
#pragma once

#include "kart_test_world.h"

#include "framework/network/network_messaging.h"
#include "framework/race_settings.h"
#include "weapons/powerups/powerup_manager.h"
#include "weapons/powerups/powerup_message_handlers.h"

#include <string>
#include <vector>

class PowerupTestWorld : public KartTestWorld {
public:
  void SetUp() override;
  void TearDown() override;

  // The lists of one kind in weighting table "Standard": the same list for each phase, human,
  // "ai_" and "perkboost_" (an empty list is not written).
  void setKindLists(const char* kind, const std::string& human, const std::string& ai, const std::string& boost);
  // The table's collection with its one instance named "Standard".
  void useStandardTable();
  // Every "POWERUPUSED" of the bus: {kind, kart}.
  struct Used {
    uint32_t kind;
    Kart* kart;
  };
  std::vector<Used> used;

  RaceSettingsStore settings;
  std::unique_ptr<PowerupManager> manager;
  std::unique_ptr<PowerupMessageHandlers> handlers;

private:
  void onUsed(MessageRecord* record);
  MessageDelegate m_used{MessageDelegate::Callback::fromMember(this, &PowerupTestWorld::onUsed)};
};
