// The platform's player services as the game calls them: the one signed-in state, the scripted
// sign-in of the local player (its alias, the platform's sign-in view, an injected sign-out),
// loading the player's achievements (identifier to percent), reporting a batch and resetting
// them. "file" keeps the state in "game_center.txt" of the documents folder (the key
// "signedIn" says whether the player is signed in, absent meaning yes); "null" is never signed
// in and refuses every request. Completions are queued and delivered by deliverCompletions, on
// the thread that calls it (the game's); the sign-in answers on the thread that asks.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"
#include "base/core/kt_string_ref.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class KtUserDefaults;

// The platform's sign-in view, handed to the game to present; one per process.
struct KtSignInView {
  uint32_t presentations = 0;
};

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
  // The platform's code of a sign-in the player cancelled.
  static constexpr KtErrorCode kSignInCancelled = 2;
  // What an authentication answers: the alias on success (error 0), the cancel code 2 or
  // another error; with handsOverView the sign-in view comes first and the answer once it is shown.
  struct SignInScript {
    KtFixedString<64> alias;
    KtErrorCode error = 0;
    bool handsOverView = false;
  };
  // The game's authentication handler: a view to present (error unused), or the answer.
  using AuthenticateHandler = KtDelegate<void(KtSignInView* view, KtErrorCode error)>;

  // "file" or "null"; null for an unknown name (the caller owns the result).
  static KtAchievementService* create(const char* name);
  // The process's service, null when none is installed; the caller of setStandard owns it.
  static KtAchievementService* standard();
  static void setStandard(KtAchievementService* service);
  ~KtAchievementService();
  KtAchievementService(const KtAchievementService&) = delete;
  KtAchievementService& operator=(const KtAchievementService&) = delete;

  // The local player's signed-in state, read by any thread.
  bool isSignedIn() const { return m_signedIn.load(); }
  // Stores the state (the file only when it changes); 45 on the null variant.
  [[nodiscard]] KtErrorCode setSignedIn(bool signedIn);

  void setSignInScript(const SignInScript& script);
  // Starts an authentication of the local player: the handler gets the sign-in view, or the
  // scripted answer at once; success signs the player in, an error signs them out. The null
  // variant answers 1 (failed) and never signs in.
  void authenticate(const AuthenticateHandler& handler);
  // The game's handler goes away: nothing answers it from then on.
  void clearAuthenticateHandler();
  // Shows a handed-over view (a log line), then gives the handler the scripted answer.
  void presentSignInView(KtSignInView* view);
  // The alias of the signed-in player; empty while signed out.
  void getAlias(char* buffer, uint32_t capacity) const;
  // The console's stand-in for the player signing out elsewhere.
  void injectSignOut();
  // Logs the URL the platform would open ("gamecenter:").
  void openUrl(const char* url);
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

  void answer(KtErrorCode error);

  KtUserDefaults* m_store;
  bool m_null;
  std::atomic<bool> m_signedIn{false};
  mutable std::mutex m_lock;  // the store and the sign-in fields, shared by the game and main threads
  SignInScript m_script;
  AuthenticateHandler m_handler;
  KtSignInView m_view;
  KtErrorCode m_failNext = 0;
  Pending* m_pending = nullptr;  // kMaxPending records, in order from m_first
  uint32_t m_first = 0;
  uint32_t m_pendingCount = 0;
};
