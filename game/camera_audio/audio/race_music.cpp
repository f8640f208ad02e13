// The race's music states and the race flow's cues, driven by the message bus.
#include "camera_audio/audio/race_music.h"

#include "base/core/kt_log.h"
#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/audio/bus_subscriptions.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"

namespace {
// Turns race flow and world messages into music changes and one-off cues posted through the shared
// event player. A handler picks a state, the state is resolved to a play id and a stop id, and the
// music changes only when the play id differs from the current one. Requests made through the
// pending flags wait in update() until the audio system has finished changing banks. The player
// must outlive both classes, since their destructors release sound objects through it.
constexpr uint32_t kMusicBase = AudioEventPlayer::kTableSize - AudioEventPlayer::kMusicEvents;
// The flow ids sit directly below the music ids, which take the end of the player's table.
constexpr uint32_t kFlowBase = kMusicBase - AudioEventPlayer::kRaceFlowEvents;
constexpr int32_t kMusicCategory = 6;

// The names a handler subscribes under, in the delegates' order.
constexpr const char* kMusicEvents[8] = {"RACE_FLOW_ENTER",    "RACE_FLOW_RESTART",  "RACE_FLOW_START",
                                         "RACE_FLOW_FINISHED", "RACE_EVENT_ENTRANT_FINAL_LAP",
                                         "WORLD_LOAD_BEGIN",   "WORLD_UNLOAD_BEGIN", "ENTER_FRONTEND"};
constexpr const char* kFlowEvents[8] = {"RACE_FLOW_ENTER",  "RACE_FLOW_RESTART",  "RACE_FLOW_START",
                                        "RACE_FLOW_FINISHED", "WORLD_LOAD_BEGIN", "WORLD_UNLOAD_BEGIN",
                                        "ENTER_FRONTEND",   "STARTLIGHTSCHANGED"};

} // namespace

RaceMusic::RaceMusic(AudioEventPlayer& player, const RaceMusicView& view) : m_player(player), m_view(view) {
  using C = MessageDelegate::Callback;
  // Entry i handles name i of kMusicEvents. The arrays are matched by position alone, so a new
  // event must go into both at the same place.
  void (RaceMusic::*handlers[8])(MessageRecord*) = {&RaceMusic::onRaceEnter,    &RaceMusic::onRaceEnter, &RaceMusic::onRaceStart,
                                                    &RaceMusic::onRaceFinished, &RaceMusic::onFinalLap,  &RaceMusic::onWorld,
                                                    &RaceMusic::onWorld,        &RaceMusic::onFrontEnd};
  for (uint32_t i = 0; i < 8; ++i) m_delegates[i].callback = C::fromMember(this, handlers[i]);
}

RaceMusic::~RaceMusic() { deactivate(); }

// A repeated call keeps the existing object and subscribes just the delegates that are not yet on
// the bus.
void RaceMusic::activate() {
  if (m_object == nullptr) m_object = m_player.createSoundObject("Music_SoundObject", -1, 0, 0);
  subscribeDelegates(m_delegates, kMusicEvents, 8, "RaceMusic");
}

void RaceMusic::deactivate() {
  // Off the bus first, so that no message can start music on the object being released.
  unsubscribeDelegates(m_delegates, 8);
  if (m_object != nullptr) m_player.releaseSoundObject(m_object);  // stops what it plays
  m_object = nullptr;
  m_playId = m_stopId = 0;
  m_state = kNoState;
}

uint32_t RaceMusic::music(uint32_t i) const { return m_player.tableId(kMusicBase + i); }

// Finds a row by its instance name and turns its text fields into event ids. Both ids are 0 when
// the database, the name or the row is missing; a null stop field leaves the stop id at 0.
RaceMusic::Ids RaceMusic::namedIds(const char* path, const char* type, const char* instance, const char* play,
                                   const char* stop) const {
  const GameValueDatabase* values = GameValueDatabase::instance();
  if (values == nullptr || instance == nullptr || instance[0] == '\0') return {};
  uint8_t found = 0;
  GameValueCollection match = GameValueCollection(values, path, type).findInstanceByName(instance, &found);
  if (found == 0) return {};
  Ids ids;
  ids.play = AudioEventPlayer::idFromName(GameValueString::read(match.getField(play)->value));
  if (stop != nullptr) ids.stop = AudioEventPlayer::idFromName(GameValueString::read(match.getField(stop)->value));
  return ids;
}

// The limits are kept once the database exists; before that, each call reads them again. With
// limits 3 and 6, position 2 gives band 0, position 5 gives 1 and position 7 gives 2.
int32_t RaceMusic::band() {
  if (!m_positionsRead) {
    m_highPos = GameValueInt::read(GameValueDatabase::findValue("audio.music.options.highpos")->value);
    m_mediumPos = GameValueInt::read(GameValueDatabase::findValue("audio.music.options.mediumpos")->value);
    m_positionsRead = GameValueDatabase::instance() != nullptr;
  }
  const int32_t position = m_view.leadPosition();
  if (position <= m_highPos) return 0;
  return position <= m_mediumPos ? 1 : 2;
}

RaceMusic::Ids RaceMusic::idsOf(int32_t state) {
  const bool several = m_view.playerCount() >= 2;
  switch (state) {
  case 0: return {music(0), music(1)};
  case 1: {
    const int32_t mode = m_view.uiFlowMode();
    if (mode == 1) return {music(2), music(3)};
    if (mode == 2) return {music(4), music(5)};
    if (mode == 3 || mode == 6) return {music(6), music(7)};
    return {};
  }
  case 2: {
    // A named race mode decides alone: if its row is missing the ids are 0, and the track's
    // overview is not tried.
    const char* mode = m_view.raceModeName();
    if (mode != nullptr && mode[0] != '\0') return namedIds("audio.music.racemodes", "RaceModeMusic", mode, "overview", "stopoverview");
    return namedIds("audio.music.tracks", "TrackMusic", m_view.trackName(), "overview", "stopoverview");
  }
  case 3: return namedIds("audio.music.tracks", "TrackMusic", m_view.trackName(), "firstlaps", "stopfirstlaps");
  case 4: return namedIds("audio.music.tracks", "TrackMusic", m_view.trackName(), "finallapsting", nullptr);
  case 5: return namedIds("audio.music.tracks", "TrackMusic", m_view.trackName(), "finallap", "stopfinallap");
  // A single player gets entry 9, 10 or 11 for band 0, 1 or 2; several players share entry 8.
  case 6: return {several ? music(8) : music(9 + static_cast<uint32_t>(band())), 0};
  case 7: {
    if (several) return {music(12), music(13)};
    const uint32_t b = static_cast<uint32_t>(band());
    // Play and stop ids alternate, two entries per band: band 2 gives 14 + 4 = 18 and 19, the last
    // of the twenty music ids.
    return {music(14 + 2 * b), music(15 + 2 * b)};
  }
  default: return {};
  }
}

bool RaceMusic::post(uint32_t id) {
  return m_player.postRawEvent(id, 0, 0, 0, kMusicCategory, 1, 1, nullptr, nullptr, 0, m_object, 1) != 0;
}

void RaceMusic::setState(int32_t state) {
  // A direct change of state overrides requests still waiting for the banks.
  m_frontEndPending = m_racePending = 0;
  const Ids ids = idsOf(state);
  // Compared by id, not by state: when two states share a track it plays on without a restart, and
  // m_state keeps the earlier state.
  if (ids.play == m_playId) return;
  // The sting and the result play out: the next state's music starts over them.
  if (m_state != 4 && m_state != 6 && m_stopId != 0) (void)post(m_stopId);
  // Cleared before the new post, so that after a failure or a missing play id nothing counts as
  // playing and the same state can be tried again.
  m_playId = m_stopId = 0;
  m_state = kNoState;
  KtLog::outputArgs("GAME", "Music: state %d (play %u, stop %u)\n", state, ids.play, ids.stop);
  if (ids.play == 0) return;
  if (post(ids.play)) m_playId = ids.play, m_stopId = ids.stop, m_state = state;
  // This is reached even if the music post failed. The band is asked for here because idsOf() does
  // not use it with several players.
  if (state == 6 && band() == 0 && m_view.eventModeIsRaceModeCount())
    (void)m_player.postEvent(403, 409, 409, 409, 5, 1, 1, nullptr, nullptr, 0, nullptr, 1);
}

void RaceMusic::stop() {
  if (m_stopId != 0) (void)post(m_stopId);
  m_playId = m_stopId = 0;
  m_state = kNoState;
}

void RaceMusic::enterFrontEnd() {
  if (!m_view.keepsFrontEndMusic()) setState(0);
}

void RaceMusic::update() {
  // When both requests wait, the front end goes first, and its setState() drops the race request
  // too, unless the front end's music is being kept.
  if (m_frontEndPending != 0 && !m_view.audioBusy()) {
    enterFrontEnd();
    // setState() is not reached when the front end keeps its music, so without this line the
    // request would be repeated on every update.
    m_frontEndPending = 0;
  }
  if (m_racePending != 0 && !m_view.audioBusy()) {
    // Music requested during the last lap goes straight to the final-lap track, without the sting.
    setState(m_view.leadOnLastLap() ? 5 : 3);
    m_racePending = 0;
  }
}

void RaceMusic::onRaceEnter(MessageRecord*) { setState(2); }
void RaceMusic::onRaceStart(MessageRecord*) { setState(3); }
void RaceMusic::onWorld(MessageRecord*) { setState(1); }
void RaceMusic::onFrontEnd(MessageRecord*) { enterFrontEnd(); }

void RaceMusic::onRaceFinished(MessageRecord*) {
  // Two changes in a row: the first ends the track that was running, the second starts the loop
  // over the result.
  setState(6);
  setState(7);
}

void RaceMusic::onFinalLap(MessageRecord* record) {
  struct Payload {
    MessageRecord header;
    Entrant* entrant;
  };
  // The size test protects the cast below: a record too short to hold the entrant pointer is
  // dropped.
  if (record == nullptr || record->size < sizeof(Payload) || m_view.raceFlowState() > 4) return;
  const int32_t option = m_view.localMusicOption(static_cast<Payload*>(static_cast<void*>(record))->entrant);
  if (option < 0) return;
  // The cue is an addition, not a replacement: both states below are set whether the option is on
  // or off.
  if (option == 0 && m_cue != nullptr) m_cue(m_cueUser);
  setState(4);
  setState(5);
}

// The race flow's cues.

RaceFlowSounds::RaceFlowSounds(AudioEventPlayer& player) : m_player(player) {
  using C = MessageDelegate::Callback;
  // Paired by position with kFlowEvents, so the order here must follow that array.
  void (RaceFlowSounds::*handlers[8])(MessageRecord*) = {
      &RaceFlowSounds::onEnter, &RaceFlowSounds::onEnter, &RaceFlowSounds::onStart,    &RaceFlowSounds::onFinished,
      &RaceFlowSounds::onWorld, &RaceFlowSounds::onWorld, &RaceFlowSounds::onFrontEnd, &RaceFlowSounds::onLights};
  for (uint32_t i = 0; i < 8; ++i) m_delegates[i].callback = C::fromMember(this, handlers[i]);
}

RaceFlowSounds::~RaceFlowSounds() { deactivate(); }

void RaceFlowSounds::activate() {
  if (m_object == nullptr) m_object = m_player.createSoundObject("Flow_SoundObject", -1, 0, 0);
  subscribeDelegates(m_delegates, kFlowEvents, 8, "RaceFlowSounds");
}

void RaceFlowSounds::deactivate() {
  unsubscribeDelegates(m_delegates, 8);
  if (m_object != nullptr) m_player.releaseSoundObject(m_object);
  m_object = nullptr;
}

// flowIndex 5 for none; gameSound 409 for none.
void RaceFlowSounds::cue(uint32_t flowIndex, int32_t gameSound, const char* event) {
  // The bound also keeps an index meaning "none" from reading the music ids that follow in the
  // table.
  const uint32_t raw = flowIndex < AudioEventPlayer::kRaceFlowEvents ? m_player.tableId(kFlowBase + flowIndex) : 0;
  if (raw != 0) (void)m_player.postRawEvent(raw, 0, 0, 0, 0, 1, 1, nullptr, nullptr, 0, m_object, 1);
  // Independent of the raw cue above, so one call may post either, both or neither. This sound is
  // posted without the flow's own object.
  if (gameSound != AudioEventPlayer::kNone)
    (void)m_player.postEvent(gameSound, 409, 409, 409, 10, 2, 3, nullptr, nullptr, 0, nullptr, 1);
  KtLog::outputArgs("GAME", "Flow sound: %s (cue %u, sound %d)\n", event, raw, gameSound);
}

void RaceFlowSounds::onEnter(MessageRecord*) { cue(2, 7, "race enter"); }
void RaceFlowSounds::onStart(MessageRecord*) { cue(3, 9, "race start"); }
void RaceFlowSounds::onFinished(MessageRecord*) { cue(4, AudioEventPlayer::kNone, "race finished"); }
void RaceFlowSounds::onWorld(MessageRecord*) { cue(1, AudioEventPlayer::kNone, "world load"); }
void RaceFlowSounds::onFrontEnd(MessageRecord*) { cue(0, AudioEventPlayer::kNone, "front end"); }

void RaceFlowSounds::onLights(MessageRecord* record) {
  struct Payload {
    MessageRecord header;
    uint32_t lightState;
  };
  if (record == nullptr || record->size < sizeof(Payload)) return;
  // Other light states make no sound.
  if (static_cast<Payload*>(static_cast<void*>(record))->lightState == 1) cue(5, 8, "start light");
}
