// The game's answers to the music and the voices.
#include "camera_audio/audio/audio_game_view.h"

#include "camera_audio/audio/audio_viewport_router.h"
#include "camera_audio/audio/bus_subscriptions.h"
#include "framework/database/database.h"
#include "framework/database/event_database_entries.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/game_services.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "progression/entrants/entrant.h"
#include "ui/system/ui_tutorial_flags.h"

#include <cstring>

namespace {
// The race-flow events and the state each reports.
struct FlowEvent {
  const char* name;
  // Not unique: RACE_FLOW_BEGIN and RACE_FLOW_RESTART both give 3, so a restart looks the same as
  // a first begin.
  int32_t state;
};
constexpr FlowEvent kFlowEvents[6] = {{"RACE_FLOW_ENTER", 1},    {"RACE_FLOW_BEGIN", 3},    {"RACE_FLOW_START", 4},
                                      {"RACE_FLOW_RESTART", 3},  {"RACE_FLOW_FINISHED", 5}, {"RACE_FLOW_UNINITIALISE", 0}};

// Null when there is no players system, no lead player, or a lead player who is not among the
// entrants; the callers turn that into 0 or false.
const Entrant* leadEntrant() {
  const PlayersSystem* players = PlayersSystem::get();
  const Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr;
  for (EntrantIterator it = EntrantIterator::begin(); lead != nullptr && it.get() != nullptr; it.next())
    if (it.get()->player == lead) return it.get();
  return nullptr;
}
} // namespace

AudioGameView::AudioGameView(const AudioViewportRouter& router, const bool* banksBusy, const char* raceMode)
    : m_router(router), m_busy(banksBusy), m_raceMode(raceMode) {
  // Every delegate shares one handler, which tells the events apart by hash. Nothing is subscribed
  // until activate.
  for (MessageDelegate& d : m_delegates) d.callback = MessageDelegate::Callback::fromMember(this, &AudioGameView::onState);
}

AudioGameView::~AudioGameView() { deactivate(); }

void AudioGameView::activate() {
  const char* names[6];
  // The names follow the table's order and the 6 must match its size, here and in deactivate.
  for (uint32_t i = 0; i < 6; ++i) names[i] = kFlowEvents[i].name;
  subscribeDelegates(m_delegates, names, 6, "Audio");
}

void AudioGameView::deactivate() { unsubscribeDelegates(m_delegates, 6); }

void AudioGameView::onState(MessageRecord* record) {
  // A null record or an unlisted event leaves the state as it was. RACE_FLOW_FINISHED, for
  // instance, sets 5, which stays until another listed event arrives.
  for (const FlowEvent& e : kFlowEvents)
    if (record != nullptr && record->hash == MessageSystem::hashName(e.name)) m_flowState = e.state;
}

int32_t AudioGameView::uiFlowMode() const { return UiFlow::instance().flowMode; }

const char* AudioGameView::trackName() const {
  // The track's base names its files; a track the database lacks goes by its own name.
  const char* track = CurrentRaceSettings::getCurrent().trackName;
  const Database* database = Database::instance();
  const TrackDatabaseEntry* entry = database != nullptr ? database->findTrack(track) : nullptr;
  // Any link of the chain may be missing, and an empty file name counts as missing too; each case
  // falls through to the settings' own name.
  if (entry != nullptr && entry->base != nullptr && entry->base->file_name != nullptr) {
    const char* file = GameValueString::read(entry->base->file_name->value);
    if (file[0] != '\0') return file;
  }
  return track;
}

int32_t AudioGameView::leadPosition() const {
  const Entrant* lead = leadEntrant();
  // The stored position counts from 0, so the leader's 0 is reported as 1 and 0 is left free to
  // mean no lead entrant.
  return lead != nullptr ? lead->score.position + 1 : 0;
}

uint32_t AudioGameView::playerCount() const {
  const PlayersSystem* players = PlayersSystem::get();
  return players != nullptr ? players->getPlayerCount() : 0;
}

bool AudioGameView::keepsFrontEndMusic() const {
  const int32_t page = MenuPageHistory::instance().getCurrentPageIndex();
  // Both parts must hold: on page 2 or 3 the answer is still false while
  // UiTutorials::shouldShow(0) is true.
  return !UiTutorials::shouldShow(0) && (page == 2 || page == 3);
}

int32_t AudioGameView::localMusicOption(const Entrant* entrant) const {
  // -1 keeps "no local player here" apart from 0, a local player with music off. A local player
  // without a profile gets 1.
  if (entrant == nullptr || entrant->player == nullptr || !entrant->player->isLocal()) return -1;
  const Player& player = *entrant->player;
  return player.profile == nullptr || player.profile->gameOptions.musicOn != 0 ? 1 : 0;
}

bool AudioGameView::leadOnLastLap() const {
  const Entrant* lead = leadEntrant();
  return lead != nullptr && lead->score.finalLap != 0;
}

VocalisationView::Driver AudioGameView::driverOf(const Entrant& entrant) const {
  Driver driver;
  // A player's chosen driver; a computer driver speaks with the driver row of its grid slot.
  if (entrant.player != nullptr && entrant.player->profile != nullptr && entrant.player->profile->driver.driver >= 0) {
    driver.index = entrant.player->profile->driver.driver;
    driver.female = entrant.player->profile->driver.female != 0;
  } else {
    driver.index = entrant.slotIndex;
  }
  return driver;
}

float AudioGameView::distanceSquaredToNearestListener(const KtVector4& position) const {
  return m_router.distanceSquaredToNearestListener(position);
}

float AudioGameView::gameTime() const {
  const GameClock* clock = GameClock::current();
  // Without a clock the time stands at 0, so callers see no time pass.
  return clock != nullptr ? clock->gameTime : 0.0f;
}
