// The event-select page's reads of the cup table: a cup by index in the set in use and the race
// mode of one of its events; and the cue player, session test, gems payment and gems shortfall
// most of its sources ask for. Shared by the page's source files only.
#pragma once

#include "base/core/kt_string.h"
#include "framework/analytics_events.h"
#include "framework/database/event_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_flow_manager.h"

#include <cstdint>
#include <cstring>

namespace event_select_cups {
inline const CupDatabaseEntry* cupOf(int32_t cup) {
  return cup >= 0 ? UiFlowManager::findCup(cup, UiCommon::isFantasyMode()) : nullptr;
}

inline const CupEvent* eventOf(const CupDatabaseEntry* cup, int32_t event) {
  if (cup == nullptr || event < 0 || static_cast<uint32_t>(event) >= cup->events.count()) return nullptr;
  return &cup->events[static_cast<uint32_t>(event)];
}

inline const char* eventRaceMode(const CupDatabaseEntry* cup, int32_t event) {
  const CupEvent* entry = eventOf(cup, event);
  return entry != nullptr && entry->racemode != nullptr ? GameValueString::readEntry(entry->racemode) : "";
}

inline bool isBossRace(const CupDatabaseEntry* cup, int32_t event) { return std::strcmp(eventRaceMode(cup, event), "Boss") == 0; }
} // namespace event_select_cups

namespace event_select_common {
inline UiAudioCues* cues() { return UiAudioCues::get(); }
inline bool multiplayer() { return NetworkMessaging::get().isSessionActive(); }
// A gems purchase of the page: spent whole, reported with its reason, and heard.
inline void payGems(PlayerProfile& profile, int32_t cost, int32_t reason) {
  (void)profile.experience.spendResource(kGems, static_cast<uint32_t>(cost), false);
  AnalyticsEvents::logCurrencyChange(UiCommon::getLeadPlayer(), kGems, -static_cast<float>(cost), -1, reason, false);
  if (UiAudioCues* c = cues()) c->playPurchase(), c->playCurrencySpent();
}
// A gems purchase short of its price: what was being bought is kept for the analytics of the
// gems bought next, and the not-enough-gems pop-up asks for the rest.
inline void askForGems(PlayerProfile& profile, const char* item, int32_t shortfall) {
  profile.analytics.lastShortfallKind = 2;
  (void)KtString::copyBounded(profile.analytics.lastShortfallItem, item, sizeof(profile.analytics.lastShortfallItem));
  if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestNotEnoughGems(shortfall, 1);
}
} // namespace event_select_common
