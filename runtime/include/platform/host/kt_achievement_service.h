// The platform's achievement service as the game's achievements call it: a signed-in flag,
// loading the player's achievements (identifier to percent), reporting a batch and resetting
// them. "file" keeps the state in "game_center.txt" of the documents folder (the key
// "signedIn" says whether the player is signed in, absent meaning yes); "null" is never signed
// in and refuses every request. Completions are queued and delivered by deliverCompletions, on
// the thread that calls it (the game's).
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"
#include "base/core/kt_string_ref.h"

#include <cstdint>

class KtUserDefaults;

struct KtAchievementEntry {
  KtFixedString<64> identifier;
  float percent = 0.0f;
  bool showsCompletionBanner = false;
};

class KtAchievementService {
public:
  static constexpr uint32_t kMaxEntries = 60;
  static constexpr uint32_t kMaxPending = 8;
  static constexpr const char* kFileName = "game_center.txt";
  // Code, then the loaded entries (none on failure).
  using LoadDone = KtDelegate<void(KtErrorCode, const KtAchievementEntry*, uint32_t)>;
  using Done = KtDelegate<void(KtErrorCode)>;

  // "file" or "null"; null for an unknown name (the caller owns the result).
  static KtAchievementService* create(const char* name);
  // The process's service, null when none is installed; the caller of setStandard owns it.
  static KtAchievementService* standard();
  static void setStandard(KtAchievementService* service);
  ~KtAchievementService();
  KtAchievementService(const KtAchievementService&) = delete;
  KtAchievementService& operator=(const KtAchievementService&) = delete;

  bool isSignedIn() const;
  [[nodiscard]] KtErrorCode setSignedIn(bool signedIn);
  // Each queues its completion: 12 (and no completion) when kMaxPending are waiting.
  [[nodiscard]] KtErrorCode loadAchievements(const LoadDone& done);
  [[nodiscard]] KtErrorCode reportAchievements(const KtAchievementEntry* entries, uint32_t count, const Done& done);
  [[nodiscard]] KtErrorCode resetAchievements(const Done& done);
  // Runs the queued completions in order; the number run.
  uint32_t deliverCompletions();
  // Drops the queued completions unrun (their receiver is going away).
  void discardCompletions() { m_pendingCount = 0; }
  // The next request's completion carries this code instead of its own (0: none).
  void failNextWith(KtErrorCode code) { m_failNext = code; }
  uint32_t pendingCount() const { return m_pendingCount; }
  // The stored percent of identifier, -1 when none.
  float storedPercent(const char* identifier) const;

private:
  struct Pending {
    KtErrorCode code = 0;
    LoadDone load;
    Done done;
    uint32_t entryCount = 0;
    KtAchievementEntry entries[kMaxEntries];
  };
  explicit KtAchievementService(KtUserDefaults* store, bool nullVariant);
  Pending* takeSlot();
  // A slot for the next request, its code set (a refused request fails at delivery); 12 when
  // every slot waits.
  [[nodiscard]] KtErrorCode beginRequest(Pending*& slot);

  KtUserDefaults* m_store;
  bool m_null;
  KtErrorCode m_failNext = 0;
  Pending* m_pending = nullptr;  // kMaxPending records, in order from m_first
  uint32_t m_first = 0;
  uint32_t m_pendingCount = 0;
};
