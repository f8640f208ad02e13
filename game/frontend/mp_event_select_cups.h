// The event-select page's reads of the cup table: a cup by index in the set in use and the race
// mode of one of its events; and the cue player and session test most of its sources ask for.
// Shared by the page's source files only.
#pragma once

#include "camera_audio/audio/ui_audio_cues.h"
#include "framework/database/event_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/network/network_messaging.h"
#include "ui/common/ui_common.h"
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
} // namespace event_select_common
