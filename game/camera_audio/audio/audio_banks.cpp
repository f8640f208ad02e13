// Bank bookkeeping over the sound system: requests on the game thread, completions queued by the
// kit's thread and counted on the game thread.
#include "camera_audio/audio/audio_banks.h"

#include "base/core/kt_log.h"
#include "camera_audio/audio/audio_configuration.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "world/audio/kt_sound_system.h"

#include <cstring>

namespace {
// Keeps the loaded sound banks in step with the scene: a reload walks the game value collections,
// marks or requests the banks wanted, then unloads the listed ones left unmarked. The sound system
// answers through callbacks that queue a completion under a lock and signal its arrival. Draining
// that queue in update is what adds a bank to the list, so a requested bank is not listed until
// update has run after its completion. The list, its m_keep bits and the pending counts belong to
// the game thread and take no lock.
struct GatedCollection {
  const char* path;
  int32_t category;
};
constexpr GatedCollection kRaceCollections[] = {{"audio.banks.kart", 1},    {"audio.banks.boosts", 2},
                                                {"audio.banks.horns", 4},   {"audio.banks.physics", 7},
                                                {"audio.banks.powerups", 8}, {"audio.banks.world", 10}};
} // namespace

// The owner unloads everything and lets the completions arrive before this goes: a completion
// still to come would find it gone.
AudioBanks::~AudioBanks() { update(); }

void AudioBanks::loadCollection(GameValueCollection& collection, const AudioConfiguration& levels, int32_t category) {
  const int32_t n = collection.getCount();
  for (int32_t i = 0; i < n; ++i) {
    GameValueCollection bank = collection.getInstance(i);
    const GameValueEntry* name = bank.findField("_string");
    const GameValueEntry* level = bank.findField("requiredlevel");
    // A bank without a requiredlevel field counts as level 0; a negative category skips the level
    // check altogether.
    const int32_t required = level != nullptr ? GameValueInt::read(level->value, 0) : 0;
    if (category >= 0 && !levels.isAllowed(category, required)) continue;
    if (name != nullptr) loadBank(GameValueString::read(name->value));
  }
}

void AudioBanks::reload(const GameValueDatabase* database, const AudioConfiguration& levels, const AudioBankScene& scene) {
  // Drained before the marks are cleared: update marks each bank it adds as wanted, so one that
  // had arrived earlier would otherwise keep its mark even if this scene does not name it.
  update();
  m_keep = 0;
  for (const char* path : {"audio.banks.core", "audio.banks.hud", "audio.banks.music"}) {
    GameValueCollection always(database, path, "BankLoading");
    loadCollection(always, levels, -1);
  }
  if (scene.frontEnd) {
    GameValueCollection frontEnd(database, "audio.banks.frontend", "BankLoading");
    loadCollection(frontEnd, levels, 3);
  } else {
    for (const GatedCollection& gated : kRaceCollections) {
      GameValueCollection collection(database, gated.path, "BankLoading");
      loadCollection(collection, levels, gated.category);
    }
    GameValueCollection tracks(database, "audio.banks.track", "Track");
    GameValueCollection track = tracks.findInstanceByName(scene.track != nullptr ? scene.track : "");
    if (track.isValid()) {
      GameValueCollection banks = GameValueCollection::initChild(track, "BankLoading");
      loadCollection(banks, levels, 11);
    }
    GameValueCollection modes(database, "audio.banks.racemode", "RaceMode");
    GameValueCollection mode = modes.findInstanceByName(scene.raceMode != nullptr ? scene.raceMode : "");
    if (mode.isValid() && mode.hasChildCollection("BankLoading")) {
      GameValueCollection banks = GameValueCollection::initChild(mode, "BankLoading");
      loadCollection(banks, levels, 9);
    }
  }
  // These share category 11 with the track's own banks, and without worldLevels each counts as
  // level 0.
  for (uint32_t i = 0; i < scene.worldBankCount; ++i) {
    if (!levels.isAllowed(11, scene.worldLevels != nullptr ? scene.worldLevels[i] : 0)) continue;
    char name[16];
    std::snprintf(name, sizeof(name), "%s", scene.worldBanks[i] != nullptr ? scene.worldBanks[i] : "");
    loadBank(name);
  }
  for (uint32_t i = 0; i < scene.voiceBankCount; ++i) loadBank(scene.voiceBanks[i]);
  // A removal moves the last bank into slot i, so i advances only when the bank there was kept.
  for (uint32_t i = 0; i < m_count;)
    if (unloadBank(i, true) == 0) ++i;
  m_reloadNeeded = false;
  recomputeBusy();
}

void AudioBanks::loadBank(const char* name) {
  if (name == nullptr || name[0] == 0 || m_sound == nullptr) return;
  const uint32_t id = m_sound->getId(name);
  for (uint32_t i = 0; i < m_count; ++i)
    if (m_ids[i] == id) {
      // Already loaded: the mark alone saves it from the unloading at the end of reload.
      m_keep |= 1ull << i;
      return;
    }
  // The list holds 64: a bank loaded beyond it could never be unloaded.
  if (m_count + static_cast<uint32_t>(m_loadsPending) >= kMaxBanks) {
    // Loads under way count too, as each will need a slot: 60 listed and 4 pending leave no room
    // for another.
    KtLog::warning("GAME", "Audio: %u banks loaded or loading already; bank %s is not loaded\n", kMaxBanks, name);
    return;
  }
  uint32_t bankId = 0;
  const KtErrorCode code = m_sound->loadBank(name, kPoolName, KtSoundBankCallback::fromMember(this, &AudioBanks::onLoaded), 0, &bankId);
  if (code == 0) {
    ++m_loadsPending;
    m_busy = true;
    KtLog::outputArgs("GAME", "Audio: loading bank %s\n", name);
  } else if (code != KtErr::kInvalid) {
    (void)KT_FAIL(code, "Audio: the sound system refused bank %s", name);
  }
}

// Returns 0 only for a wanted bank left in place. Otherwise 1, whether or not the sound system
// accepts the request, as the bank has left the list by then.
int32_t AudioBanks::unloadBank(uint32_t index, bool onlyIfUnwanted) {
  if (index >= m_count) return 1;
  if (onlyIfUnwanted && (m_keep >> index & 1u) != 0) return 0;
  const uint32_t id = m_ids[index];
  const uint32_t last = --m_count;
  m_ids[index] = m_ids[last];
  // The keep bit moves with the bank that fills the gap. With 4 banks and index 1, the bank in
  // slot 3 goes to slot 1 and bit 3 is copied to bit 1; bit 3 is then cleared so that no mark
  // stays beyond the list.
  m_keep = (m_keep & ~(1ull << index)) | ((m_keep >> last & 1u) << index);
  m_keep &= ~(1ull << last);
  if (m_sound == nullptr) return 1;
  const KtErrorCode code = m_sound->unloadBank(id, KtSoundBankCallback::fromMember(this, &AudioBanks::onUnloaded), 0);
  if (code == 0) {
    ++m_unloadsPending;
    m_busy = true;
  } else {
    (void)KT_FAIL(code, "Audio: the sound system refused to unload bank %08x", id);
  }
  return 1;
}

// The update first lists loads that have already arrived. Each call in the loop shortens the list
// by one, so it ends even when the sound system refuses.
void AudioBanks::unloadAll() {
  update();
  while (m_count != 0) (void)unloadBank(0, false);
}

void AudioBanks::onLoaded(KtErrorCode code, uint32_t bankId, uint32_t) { queue(1, code, bankId); }

void AudioBanks::onUnloaded(KtErrorCode code, uint32_t bankId, uint32_t) { queue(0, code, bankId); }

void AudioBanks::queue(uint8_t load, KtErrorCode code, uint32_t bankId) {
  KtMutexLock lock(m_queueLock);
  // Completions never outnumber the requests, which the list bounds.
  if (m_queued == kQueue) return KtLog::warning("GAME", "Audio: bank completion %08x lost\n", bankId);
  m_queue[m_queued++] = Completion{load, code, bankId};
  (void)m_arrived.set();
}

// The timeout applies to each wait, not to the whole call: with 1000 ms and completions 800 ms
// apart, it can run for several seconds.
bool AudioBanks::waitSettled(uint32_t timeoutMs) {
  for (;;) {
    update();
    if (m_loadsPending <= 0 && m_unloadsPending <= 0) return true;
    if (m_arrived.wait(timeoutMs) != 0) return false;
  }
}

void AudioBanks::update() {
  Completion done[kQueue];
  uint32_t n = 0;
  {
    // The lock covers only the copy, so a callback queuing a completion is not held up while the
    // list changes.
    KtMutexLock lock(m_queueLock);
    n = m_queued;
    for (uint32_t i = 0; i < n; ++i) done[i] = m_queue[i];
    m_queued = 0;
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (done[i].load == 0) {
      --m_unloadsPending;
      continue;
    }
    --m_loadsPending;
    // A failed load only lowers the pending count. A new bank comes in marked as wanted, so the
    // unloading of unwanted banks passes it over until a reload clears the marks.
    if (done[i].code == 0 && m_count < kMaxBanks) {
      m_keep |= 1ull << m_count;
      m_ids[m_count++] = done[i].bankId;
    }
  }
  recomputeBusy();
}
