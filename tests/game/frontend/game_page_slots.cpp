// Every UI system in the front end's tests builds the game's three page managers, as the
// program's does.
#include "game_page_slots.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
class GamePageSlotsEverywhere : public ::testing::Environment {
public:
  void SetUp() override { m_slots = std::make_unique<GamePageSlots>(); }
  void TearDown() override { m_slots.reset(); }

private:
  std::unique_ptr<GamePageSlots> m_slots;
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new GamePageSlotsEverywhere);
} // namespace
