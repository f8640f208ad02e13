// The game's one sound service: game sound ids (numbers of the sound-event table, 409 none) and
// raw sound-engine ids are posted for an entrant, a position or a sound object; the player maps
// them to engine events, routes them to the split-screen viewports' objects within the levels of
// the audio configuration, and keeps the loops it must stop, move or post again. Every call is
// also recorded (the last kKept) and every event posted on an object is logged, for tests and
// the sound log; without a sound system nothing reaches an engine but the logs are kept.
#pragma once

#include "base/math/kt_vector4.h"
#include "camera_audio/audio/audio_shared_loops.h"
#include "framework/message_system.h"
#include "progression/entrants/sound_event_list.h"
#include "ui/audio/ui_cue_player.h"

#include <cstdint>
#include <cstdio>

class AudioConfiguration;
class AudioViewportRouter;
class Entrant;
class KtSoundObject;
class KtSoundSystem;

// A named sound object of the player; the kit object behind it may be null.
struct AudioSoundObject {
  char name[32] = {};
  KtVector4 position{0.0f, 0.0f, 0.0f, 1.0f};
  KtSoundObject* kit = nullptr;
  bool live = false;
};

// What postEventFull takes: four game ids (409 none), four raw ids (0 none), the category and the
// levels of the viewport and no-viewport variants, the target and the flags.
struct AudioPost {
  int32_t events[4] = {409, 409, 409, 409};  // play, stop, other play, other stop
  uint32_t raw[4] = {};
  int32_t category = 0;
  int32_t level = 0;
  int32_t otherLevel = 0;
  Entrant* entrant = nullptr;
  const KtVector4* position = nullptr;
  uint8_t shared = 0;
  AudioSoundObject* object = nullptr;
  int32_t checkLevel = 1;
};

class AudioEventPlayer final : public UiCuePlayer {
public:
  static constexpr int32_t kNone = 409;
  // A 12-kart race holds about a hundred: three a kart, the 32 shared ones, the pick-ups', the
  // weapon pools' and the music's; past the table a sound goes unheard.
  static constexpr uint32_t kObjects = 128;
  static constexpr uint32_t kKept = 512;
  static constexpr uint32_t kPostedKept = 512;
  static constexpr uint32_t kViewports = 4;
  // The regions of the constant id block, in order.
  static constexpr uint32_t kSoundEvents = 409, kParameters = 17, kSwitchGroups = 6, kVocalEvents = 17,
                            kRaceFlowEvents = 5, kMusicEvents = 20;
  static constexpr uint32_t kTableSize = kSoundEvents + kParameters + kSwitchGroups + kVocalEvents + kRaceFlowEvents + kMusicEvents;
  static constexpr uint32_t kParameterBase = kSoundEvents, kSwitchBase = kParameterBase + kParameters;

  enum class Call : uint8_t { Create, Release, Post, PostRaw, Parameter, Switch };
  // One recorded call; the fields a call does not use stay zero.
  struct Record {
    Call call = Call::Post;
    uint32_t entrant = 0;
    const AudioSoundObject* object = nullptr;
    int32_t events[4] = {kNone, kNone, kNone, kNone};
    uint32_t raw[4] = {};
    int32_t routing[3] = {};  // category and the two levels
    uint8_t flag = 0;         // shared
    int32_t index = 0;   // parameter index or switch group
    float value = 0.0f;  // parameter value
    uint32_t word = 0;   // switch value
  };
  // One event posted on an object, accepted or not.
  struct Posted {
    uint32_t frame = 0;
    const AudioSoundObject* object = nullptr;
    uint32_t id = 0;
    bool accepted = false;
  };

  // kit may be null: nothing reaches an engine. The player becomes the process's.
  explicit AudioEventPlayer(KtSoundSystem* kit = nullptr);
  ~AudioEventPlayer();
  AudioEventPlayer(const AudioEventPlayer&) = delete;
  AudioEventPlayer& operator=(const AudioEventPlayer&) = delete;
  // The process's player, null when none exists.
  static AudioEventPlayer* get();
  // Makes player the process's (a sample race that keeps its own log).
  static void setCurrent(AudioEventPlayer* player);

  // What the player consults; each may be null (no configuration allows nothing).
  void setConfiguration(const AudioConfiguration* configuration) { m_configuration = configuration; }
  void setRouter(const AudioViewportRouter* router) { m_router = router; }
  // The flag that is set while banks change: resuming waits for it to clear.
  void setBanksBusy(const bool* busy) { m_banksBusy = busy; }
  // The constant id block (kTableSize ids; a shorter table leaves the rest 0).
  void setEventTable(const uint32_t* ids, uint32_t count);
  // The engine id of a game sound id, 0 for 409 or an id outside the table.
  uint32_t engineId(int32_t gameId) const;
  uint32_t tableId(uint32_t index) const { return index < kTableSize ? m_table[index] : 0; }
  // The sound-engine id of an event name, as the kit names them; 0 for "" or null.
  static uint32_t idFromName(const char* name);

  // Lifecycle: activate makes the viewport objects, subscribes to the bus and enables the player.
  void activate();
  void deactivate();
  bool isEnabled() const { return m_enabled; }
  void update();
  void stopAll();
  void resume();
  int32_t resumeState() const { return m_resumeState; }

  // Null when all kObjects are in use (logged). option and words are the kit's object options.
  AudioSoundObject* createSoundObject(const char* name, int32_t option, uint32_t word0, uint32_t word1);
  // Forgets every record that names the object, then releases it.
  void releaseSoundObject(AudioSoundObject* object);
  // Results are 1 when an engine accepted an event, else 0.
  int32_t postEvent(int32_t eventId, int32_t stopEventId, int32_t otherEventId, int32_t otherStopEventId, int32_t category,
                    int32_t level, int32_t otherLevel, Entrant* entrant, const KtVector4* position, uint8_t shared,
                    AudioSoundObject* object, int32_t checkLevel = 1);
  int32_t postRawEvent(uint32_t rawEventId, uint32_t rawStopEventId, uint32_t rawOtherEventId, uint32_t rawOtherStopEventId,
                       int32_t category, int32_t level, int32_t otherLevel, Entrant* entrant, const KtVector4* position,
                       uint8_t shared, AudioSoundObject* object, int32_t checkLevel = 1);
  int32_t postEventFull(const AudioPost& post);
  void setParameter(int32_t index, float value, Entrant* entrant, AudioSoundObject* object);
  void setSwitch(int32_t group, uint32_t value, Entrant* entrant, AudioSoundObject* object);
  // The UI's cues: front-end sounds (category 3, level 1), for no entrant.
  int32_t postUiCue(int32_t cue, int32_t stop, int32_t viewport) override;
  void setUiParameter(int32_t index, float value) override { setParameter(index, value, nullptr, nullptr); }
  // Keeps the object's position (not recorded: it moves every frame).
  void moveSoundObject(AudioSoundObject* object, const KtVector4& position);
  AudioSoundObject* viewportObject(uint32_t viewport) { return viewport < kViewports && m_viewports[viewport].live ? &m_viewports[viewport] : nullptr; }
  SoundEventList& ownList() { return m_own; }
  const AudioSharedLoops& sharedLoops() const { return m_shared; }

  // The listener (viewport 0's view); speedTowardListener is 0 without one.
  void setListener(const KtVector4& position) { m_listener = position, m_hasListener = true; }
  void clearListener() { m_hasListener = false; }
  // The velocity's component toward the listener; 0 without one or at its place.
  float speedTowardListener(const KtVector4& position, const KtVector4& velocity) const;

  uint32_t getCallCount() const { return m_callCount; }
  // The i-th call made (0 the first) while still kept, else null.
  const Record* getCall(uint32_t i) const;
  void clearCalls() { m_callCount = m_flushed = 0, m_postedCount = m_postedFlushed = 0; }
  uint32_t liveObjects() const;
  uint32_t getPostedCount() const { return m_postedCount; }
  const Posted* getPosted(uint32_t i) const;

  // The sound log: every call and every posted event since the last endFrame as one JSON line
  // {"frame":n,"time":t,"calls":[...],"posted":[...]}. file null turns it off; the caller owns it.
  // A log started counts its frames from 0 and holds nothing from before it.
  void setLog(FILE* file) {
    if (file != nullptr && m_log == nullptr) m_frame = 0, m_flushed = m_callCount, m_postedFlushed = m_postedCount;
    m_log = file;
  }
  void endFrame(float time);

private:
  Record& record(Call call, const Entrant* entrant, const AudioSoundObject* object);
  void writeCall(const Record& r) const;
  void writePosted(uint32_t first) const;
  bool allowed(int32_t category, int32_t level) const;
  // Posts engine id on object (nothing for id 0 or no object); true when accepted.
  bool postOn(AudioSoundObject* object, uint32_t id);
  uint32_t idOf(int32_t gameId, uint32_t raw) const { return raw != 0 ? raw : engineId(gameId); }
  void keepRecord(const AudioPost& post, SoundEventList& list);
  int32_t postRouted(const AudioPost& post, uint32_t mask);
  // A start (stop id given) or stop request on the shared-loop table for the viewports of mask
  // (the entrant's), or for viewport alone when it is not -1.
  int32_t sharedLoopRequest(uint8_t raw, uint32_t playId, uint32_t stopId, int32_t category, int32_t level, uint32_t mask,
                            int32_t viewport = -1);
  void refreshSharedLoops();
  void onViewportChanged(MessageRecord* message);
  void onRaceFlowUninitialise(MessageRecord* message);
  void loseViewport(Entrant& entrant, uint32_t viewport);
  void gainViewport(Entrant& entrant, uint32_t viewport);
  void repostList(SoundEventList& list, Entrant* entrant);
  void forgetObject(const AudioSoundObject* object);

  KtSoundSystem* m_kit;
  const AudioConfiguration* m_configuration = nullptr;
  const AudioViewportRouter* m_router = nullptr;
  const bool* m_banksBusy = nullptr;
  uint32_t m_table[kTableSize] = {};
  bool m_enabled = false;
  AudioSoundObject m_viewports[kViewports];
  KtVector4 m_listener{0.0f, 0.0f, 0.0f, 1.0f};
  bool m_hasListener = false;
  AudioSharedLoops m_shared;
  SoundEventList m_own;
  int32_t m_resumeState = 2;  // 2 stopped, 1 resume requested, 0 playing
  MessageDelegate m_viewportDelegate;
  MessageDelegate m_raceFlowDelegate;
  AudioSoundObject m_objects[kObjects];
  Record m_calls[kKept];
  uint32_t m_callCount = 0;
  uint32_t m_flushed = 0;
  Posted m_posted[kPostedKept];
  uint32_t m_postedCount = 0;
  uint32_t m_postedFlushed = 0;
  uint32_t m_frame = 0;
  FILE* m_log = nullptr;
};
