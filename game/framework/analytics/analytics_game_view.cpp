// The installed view of the game for the progress reports, and the answers without one.
#include "analytics_game_view.h"

#include "framework/player.h"

#include <atomic>

namespace {
// A static object with every default answer, so get() has something to refer to before install()
// runs or after install(nullptr).
const AnalyticsGameView g_defaults;
std::atomic<const AnalyticsGameView*> g_view{nullptr};
} // namespace

const AnalyticsGameView& AnalyticsGameView::get() {
  // The atomic is read once, so an install(nullptr) between the test and the use cannot yield a
  // null reference.
  const AnalyticsGameView* view = g_view;
  return view != nullptr ? *view : g_defaults;
}

void AnalyticsGameView::install(const AnalyticsGameView* view) { g_view = view; }

// Cups count from 0: with current cup 2, cups 0 to 2 are unlocked, 3 and -1 are not.
bool AnalyticsGameView::isCupUnlocked(const Player& player, int32_t cup) const {
  return player.profile != nullptr && cup >= 0 && cup <= player.profile->unlocks.getCurrentCup();
}

int32_t AnalyticsGameView::equippedAssist(const Player& player, uint32_t slot) const {
  if (player.profile == nullptr || slot >= 3) return -1;
  const uint32_t id = player.profile->driver.equipedPlayAssists[slot].id;
  return id == ProfileDriver::kNoId ? -1 : static_cast<int32_t>(id);
}

int32_t AnalyticsGameView::raceDriver(const Player& player) const {
  return player.profile != nullptr ? player.profile->driver.driver : -1;
}
