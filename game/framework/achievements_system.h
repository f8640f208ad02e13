// The game's achievements: progress by achievement index, turned into the platform's
// identifier (the "reference" of the collection "unlocks.achievements") and reported through
// GameCenterAchievement, which loads the player's achievements once signed in, keeps one queue
// of progress reports and sends it in one batch when flushed.
#pragma once

#include "game_subsystem.h"
#include "gamevalues/game_value_collection.h"
#include "message_system.h"

#include "base/core/kt_string_ref.h"

#include <map>
#include <string>
#include <vector>

class KtAchievementService;
class Player;
struct KtAchievementEntry;

class AchievementsSystem : public GameSubsystem {
public:
  AchievementsSystem();
  ~AchievementsSystem() override;
  // The first one made, null when none lives.
  static AchievementsSystem* get();

  // Subscribes to "SignInGameCentreProcessEnded", whose post reinitialises the service object.
  [[nodiscard]] KtErrorCode initialise() override;
  // Forms the achievement collection and enables the system.
  void activate() override;
  // Updates the service object, making it on the first frame (the system stops for good when
  // it cannot be made).
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // Queues 100 percent; flushes too when flush is 1 and the queuing succeeded.
  [[nodiscard]] KtErrorCode unlock(int32_t index, int32_t flush);
  [[nodiscard]] KtErrorCode setProgress(int32_t index, float percent);
  // 12 without the service object.
  [[nodiscard]] KtErrorCode flush();
  // The player's achievements have loaded: the unlock system reports every one again.
  void onAchievementsLoaded(Player* leadPlayer);

  void setHasGameCenter(bool present) { m_hasGameCenter = present; }
  bool hasGameCenter() const { return m_hasGameCenter; }
  // The identifier of achievement index ("" without a reference).
  const char* identifierOf(int32_t index);

private:
  void onSignInEnded(MessageRecord* record);

  bool m_hasGameCenter = false;
  GameValueCollection m_collection;
  MessageDelegate m_signIn;
};

// The one object that talks to the platform's achievement service.
class GameCenterAchievement {
public:
  struct Achievement {
    std::string identifier;
    float percent = 0.0f;
    bool showsCompletionBanner = false;
  };

  // Makes the one instance over the process's service (replacing any earlier one) and tells
  // the achievements system.
  static GameCenterAchievement* createGameCenterAchievement();
  static GameCenterAchievement* get();
  static void release();

  explicit GameCenterAchievement(KtAchievementService* service);
  ~GameCenterAchievement();

  // Empties the queue and the dictionary and clears the three flags.
  void reinit();
  // Delivers the service's completions, then loads or reports when signed in and not busy.
  void update();
  void load();
  void reportAchievementProgress();
  // The report waits for the next update.
  void flush() { m_flushRequested = true; }
  void reset();
  // Queues the new percent when it is above the achievement's current one (never down).
  void queueAchievementProgress(const char* identifier, float percent);
  Achievement& getAchievementForIdentifier(const char* identifier);

  bool isLoaded() const { return m_loaded; }
  bool isBusy() const { return m_busy; }
  bool isFlushRequested() const { return m_flushRequested; }
  const std::vector<Achievement>& getQueue() const { return m_progressQueue; }
  const std::map<std::string, Achievement>& achievementsDictionary() const { return m_achievementsDictionary; }

private:
  bool isSignedIn() const;
  void onLoaded(KtErrorCode code, const KtAchievementEntry* entries, uint32_t count);
  void onReported(KtErrorCode code);
  void onReset(KtErrorCode code);

  KtAchievementService* m_service;
  bool m_loaded = false;
  bool m_busy = false;
  bool m_flushRequested = false;
  std::vector<Achievement> m_progressQueue;
  std::vector<Achievement> m_inFlight;  // the batch being reported, queued again when it fails
  std::map<std::string, Achievement> m_achievementsDictionary;
};

// The game code's bridges to the one GameCenterAchievement: 12 without it (14 for queuing).
[[nodiscard]] KtErrorCode GameCenterAchievement_ensure();
[[nodiscard]] KtErrorCode GameCenterAchievement_release();
[[nodiscard]] KtErrorCode GameCenterAchievement_update();
[[nodiscard]] KtErrorCode GameCenterAchievement_flush();
[[nodiscard]] KtErrorCode GameCenterAchievement_reinit();
[[nodiscard]] KtErrorCode GameCenterAchievement_queue(const char* identifier, float percent);
