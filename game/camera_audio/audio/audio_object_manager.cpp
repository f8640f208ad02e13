// The shared sound-object pool: fixed records, a free list taken from its end and a lent list
// taken from its front.
#include "camera_audio/audio/audio_object_manager.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "camera_audio/audio/audio_event_player.h"

#include <cstdio>

// Lends a fixed set of sound objects during a race: activation makes them and puts their records
// on the free list, acquire moves a record to the end of the lent list, and deactivation releases
// the objects. A circulating record sits in exactly one of the two lists, so neither can outgrow
// its array. Shutdown and the destructor also go through deactivation, which does nothing when no
// race is active.
KT_DEFINE_TYPE(AudioObjectManager, "AudioObjectManager", &RaceGameSubsystem::s_typeInfo);

GameSubsystem* AudioObjectManager::make(KtIAllocPool* heap) { return ktPoolNew<AudioObjectManager>(heap); }

AudioObjectManager::~AudioObjectManager() { onRaceDeactivate(); }

KtErrorCode AudioObjectManager::shutdown() {
  onRaceDeactivate();
  return 0;
}

void AudioObjectManager::onRaceActivate() {
  onRaceDeactivate();
  // Kept for the whole race so that the objects go back to the player that made them; it must stay
  // alive until deactivation.
  m_racePlayer = m_player != nullptr ? m_player : AudioEventPlayer::get();
  m_inRace = true;
  for (uint32_t i = 0; i < kObjects; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "SharedAudioObject_%u", i);
    m_records[i] = SharedSoundObject{};
    m_records[i].object = m_racePlayer != nullptr ? m_racePlayer->createSoundObject(name, -1, 0, 0) : nullptr;
    // An object the player could not make leaves its record out: fewer circulate.
    if (m_records[i].object != nullptr) m_free[m_freeCount++] = &m_records[i];
  }
}

void AudioObjectManager::onRaceDeactivate() {
  if (!m_inRace) return;
  for (uint32_t i = 0; i < m_lentCount; ++i) m_free[m_freeCount++] = m_lent[i];
  for (uint32_t i = 0; i < m_freeCount; ++i) {
    if (m_racePlayer != nullptr) m_racePlayer->releaseSoundObject(m_free[i]->object);
    *m_free[i] = SharedSoundObject{};
  }
  m_freeCount = m_lentCount = 0;
  m_racePlayer = nullptr;
  m_inRace = false;
}

SharedSoundObject* AudioObjectManager::acquire(uint32_t owner) {
  if (!m_inRace) {
    (void)KT_FAIL(KtErr::kNotFound, "Audio objects: no race, no shared sound object for %u", owner);
    return nullptr;
  }
  SharedSoundObject* record = nullptr;
  if (m_freeCount != 0) {
    // With all 32 made, number 31 is lent first and number 0 last.
    record = m_free[--m_freeCount];
  } else if (m_lentCount != 0) {
    // The 33rd request gets the record of the first. Its borrower is not told, but the owner tag
    // in the record changes.
    record = m_lent[0];
    for (uint32_t i = 1; i < m_lentCount; ++i) m_lent[i - 1] = m_lent[i];
    --m_lentCount;
  } else {
    (void)KT_FAIL(KtErr::kNotFound, "Audio objects: the race has no shared sound object for %u", owner);
    return nullptr;
  }
  m_lent[m_lentCount++] = record;
  record->owner = owner;
  return record;
}
