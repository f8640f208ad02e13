// The race's shared sound objects: 32 named objects lent in turn to gameplay objects (gates,
// star pick-ups) that play sounds at their own positions, the one lent longest ago taken back
// when all are out. There is no release: a record returns to use when it is the oldest lent.
#pragma once

#include "base/core/kt_error.h"
#include "framework/game_stand_in_systems.h"

#include <cstdint>

class AudioEventPlayer;
class KtIAllocPool;
struct AudioSoundObject;

struct SharedSoundObject {
  AudioSoundObject* object = nullptr;
  uint32_t owner = 0;  // the borrower's tag
};

class AudioObjectManager : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kObjects = 32;

  // The maker the program installs for GameModule's "AudioObjectManager"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // player null: the process's player at the race's start.
  explicit AudioObjectManager(AudioEventPlayer* player = nullptr) : m_player(player) {}
  ~AudioObjectManager() override;

  KtErrorCode shutdown() override;
  // The 32 objects "SharedAudioObject_<i>" made; those the player cannot make stay out.
  void onRaceActivate() override;
  // Every object destroyed, the lists gone.
  void onRaceDeactivate() override;

  // The last free record, else the oldest lent one; it becomes the newest lent with owner's tag.
  // Outside a race the lists are absent: null, code 2 and a log line.
  SharedSoundObject* acquire(uint32_t owner);
  uint32_t freeCount() const { return m_freeCount; }
  uint32_t lentCount() const { return m_lentCount; }

private:
  AudioEventPlayer* m_player;
  AudioEventPlayer* m_racePlayer = nullptr;  // the player the objects came from
  SharedSoundObject m_records[kObjects];
  SharedSoundObject* m_free[kObjects] = {};
  SharedSoundObject* m_lent[kObjects] = {};  // oldest first
  uint32_t m_freeCount = 0;
  uint32_t m_lentCount = 0;
  bool m_inRace = false;
};
