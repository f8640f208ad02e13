// The game's sound-event player: named sound objects, game sound events (numbers of the game's
// sound-event table, 409 none) and raw sound-engine events, parameters and switches, posted on
// an entrant's behalf. Every call is recorded (the last kKept, in order) for tests and the sound
// log; with a sound system the objects, positions, parameters, switches and raw events also reach
// it. The event table itself lies with the game audio, so table events are recorded only.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>
#include <cstdio>

class KtSoundObject;
class KtSoundSystem;

// A named sound object of the player; the kit object behind it may be null.
struct AudioSoundObject {
  char name[32] = {};
  KtVector4 position{0.0f, 0.0f, 0.0f, 1.0f};
  KtSoundObject* kit = nullptr;
  bool live = false;
};

class AudioEventPlayer {
public:
  static constexpr int32_t kNone = 409;
  static constexpr uint32_t kObjects = 64;
  static constexpr uint32_t kKept = 512;
  static constexpr uint32_t kListeners = 4;

  enum class Call : uint8_t { Create, Release, Post, PostRaw, Parameter, Switch };
  // One recorded call; the fields a call does not use stay zero.
  struct Record {
    Call call = Call::Post;
    uint32_t entrant = 0;
    const AudioSoundObject* object = nullptr;
    int32_t events[4] = {kNone, kNone, kNone, kNone};
    uint32_t raw[4] = {};
    int32_t routing[3] = {};  // reservoir kind and two priorities
    uint8_t flag = 0;
    int32_t index = 0;   // parameter index or switch group
    float value = 0.0f;  // parameter value
    uint32_t word = 0;   // switch value
  };

  // kit may be null: calls are recorded only. The player becomes the process's.
  explicit AudioEventPlayer(KtSoundSystem* kit = nullptr);
  ~AudioEventPlayer();
  AudioEventPlayer(const AudioEventPlayer&) = delete;
  AudioEventPlayer& operator=(const AudioEventPlayer&) = delete;
  // The process's player, null when none exists.
  static AudioEventPlayer* get();

  // Null when all kObjects are in use (logged). option and words are the kit's object options.
  AudioSoundObject* createSoundObject(const char* name, int32_t option, uint32_t word0, uint32_t word1);
  void releaseSoundObject(AudioSoundObject* object);
  // 1 when at least one of the four events is not none (the post was made), else 0.
  int32_t postEvent(const int32_t events[4], int32_t reservoir, int32_t priorityA, int32_t priorityB, uint32_t entrant,
                    const KtVector4* position, uint8_t flag, AudioSoundObject* object);
  // The same with four raw sound-engine ids (0 none); they reach the kit on the object.
  int32_t postRawEvent(const uint32_t ids[4], int32_t reservoir, int32_t priorityA, int32_t priorityB, uint32_t entrant,
                       const KtVector4* position, uint8_t flag, AudioSoundObject* object);
  void setParameter(int32_t index, float value, uint32_t entrant, AudioSoundObject* object);
  void setSwitch(int32_t group, uint32_t value, uint32_t entrant, AudioSoundObject* object);
  // Keeps the object's position (not recorded: it moves every frame).
  void moveSoundObject(AudioSoundObject* object, const KtVector4& position);

  // The listeners (one per viewport); a count of 0 has none.
  void setListener(uint32_t index, const KtVector4& position);
  void setListenerCount(uint32_t count) { m_listenerCount = count < kListeners ? count : kListeners; }
  uint32_t getListenerCount() const { return m_listenerCount; }
  const KtVector4& getListener(uint32_t index) const { return m_listeners[index % kListeners]; }
  // Squared distance from position to the nearest listener; 3.4e38 without listeners.
  float nearestListenerDistanceSq(const KtVector4& position) const;
  // The velocity's component toward the nearest listener; 0 without one or at its place.
  float speedTowardListener(const KtVector4& position, const KtVector4& velocity) const;

  uint32_t getCallCount() const { return m_callCount; }
  // The i-th call made (0 the first) while still kept, else null.
  const Record* getCall(uint32_t i) const;
  void clearCalls() { m_callCount = m_flushed = 0; }
  uint32_t liveObjects() const;

  // The sound log: every call since the last endFrame as one JSON line {"time":t,"calls":[...]}.
  // file null turns it off; the caller owns the file.
  void setLog(FILE* file) { m_log = file; }
  void endFrame(float time);

private:
  Record& record(Call call, uint32_t entrant, const AudioSoundObject* object);
  void writeCall(const Record& r) const;

  KtSoundSystem* m_kit;
  AudioSoundObject m_objects[kObjects];
  Record m_calls[kKept];
  uint32_t m_callCount = 0;
  uint32_t m_flushed = 0;
  KtVector4 m_listeners[kListeners] = {};
  uint32_t m_listenerCount = 0;
  FILE* m_log = nullptr;
};
