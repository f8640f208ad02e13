// The sound banks the game wants: core, HUD and music always, the front end's or the race's
// collections as the levels allow, the track's and race mode's own, and a loaded world's. A reload
// keeps what is still wanted and unloads the rest. Completions arrive on the kit's thread and are
// handed to the game thread, which counts them in update.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"
#include "base/sync/kt_signal.h"

#include <cstdint>

class AudioConfiguration;
class GameValueCollection;
class GameValueDatabase;
class KtSoundSystem;

// What a reload is for.
struct AudioBankScene {
  bool frontEnd = true;
  const char* track = "";     // the track's bank instance name ("" none)
  const char* raceMode = "";  // the race mode's bank instance name ("" none)
  const char* const* worldBanks = nullptr;  // a loaded world's bank names (the first 15 characters count)
  const int32_t* worldLevels = nullptr;     // their required levels (category 11)
  uint32_t worldBankCount = 0;
  const char* const* voiceBanks = nullptr;  // the race's voice banks, loaded whatever the levels
  uint32_t voiceBankCount = 0;
};

class AudioBanks {
public:
  static constexpr uint32_t kMaxBanks = 64;
  static constexpr uint32_t kQueue = 2 * kMaxBanks;
  static constexpr const char* kPoolName = "VYR_AUDIO_BANKS_HEAP";

  explicit AudioBanks(KtSoundSystem* sound) : m_sound(sound) {}
  ~AudioBanks();
  AudioBanks(const AudioBanks&) = delete;
  AudioBanks& operator=(const AudioBanks&) = delete;

  // Every bank of the scene's collections the levels allow; then the unwanted ones unloaded.
  void reload(const GameValueDatabase* database, const AudioConfiguration& levels, const AudioBankScene& scene);
  // Nothing for an empty name. A bank already loaded keeps its place. A bank past the 64 the list
  // holds is not asked for (logged): it could never be unloaded again.
  void loadBank(const char* name);
  // 1 when index is past the list or the bank went (its place taken by the last); 0 when kept
  // because still wanted and onlyIfUnwanted is set.
  int32_t unloadBank(uint32_t index, bool onlyIfUnwanted);
  // Every listed bank unloaded.
  void unloadAll();
  // The completions that arrived since the last call counted (game thread).
  void update();
  // Counts completions as they arrive until none is pending; false when timeoutMs pass without one.
  bool waitSettled(uint32_t timeoutMs);

  bool isBusy() const { return m_busy; }
  const bool* busyFlag() const { return &m_busy; }
  uint32_t count() const { return m_count; }
  uint32_t bankId(uint32_t i) const { return i < m_count ? m_ids[i] : 0; }
  int32_t loadsPending() const { return m_loadsPending; }
  int32_t unloadsPending() const { return m_unloadsPending; }
  void setReloadNeeded() { m_reloadNeeded = m_busy = true; }
  bool reloadNeeded() const { return m_reloadNeeded; }

private:
  struct Completion {
    uint8_t load;
    KtErrorCode code;
    uint32_t bankId;
  };
  void onLoaded(KtErrorCode code, uint32_t bankId, uint32_t cookie);
  void onUnloaded(KtErrorCode code, uint32_t bankId, uint32_t cookie);
  void queue(uint8_t load, KtErrorCode code, uint32_t bankId);
  void loadCollection(GameValueCollection& collection, const AudioConfiguration& levels, int32_t category);
  void recomputeBusy() { m_busy = m_loadsPending > 0 || m_unloadsPending > 0 || m_reloadNeeded; }

  KtSoundSystem* m_sound;
  int32_t m_loadsPending = 0;
  int32_t m_unloadsPending = 0;
  uint32_t m_count = 0;
  bool m_busy = false;
  bool m_reloadNeeded = true;
  uint64_t m_keep = 0;  // bit i: listed bank i is wanted by the current reload
  uint32_t m_ids[kMaxBanks] = {};
  KtMutex m_queueLock;
  KtSignal m_arrived{true, false};  // set by every queued completion
  Completion m_queue[kQueue] = {};
  uint32_t m_queued = 0;
};
