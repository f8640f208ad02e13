// UiResultsSequencer: the overlays after a race, one after another (finish result, multiplayer
// list, daily prize, player level, XP, goals, prize reels), then in single-player races the
// retry prompt (free, for Stars or for gems). The race flow starts it and waits while it runs.
#pragma once

#include "ui/framework/ui_requests.h"

#include <cstdint>

class Player;

class UiResultsSequencer {
public:
  // The overlays the chain shows, by overlay index.
  enum Overlay : int32_t {
    kPopup = 1, kResults = 4, kResultsXp = 5, kResultsListMultiplayer = 6, kResultsDaily = 8, kResultsLevel = 9,
    kResultsGoals = 10, kResultsReels = 11, kResultsWaiting = 12, kCurrency = 19, kBackingFade = 24
  };
  enum RetryChoice : int32_t { kNone = 0, kRebuild = 1, kWaiting = 2, kQuit = 3, kRetry = 4 };
  static constexpr uint32_t kAssistForRetry = 4;  // equipped for a gems retry when nothing else is

  // Null before construction and after destruction.
  static UiResultsSequencer* instance();
  UiResultsSequencer();
  ~UiResultsSequencer();
  UiResultsSequencer(const UiResultsSequencer&) = delete;
  UiResultsSequencer& operator=(const UiResultsSequencer&) = delete;
  void initialise();
  void shutdown();

  // Begins the chain from its first overlay, also while one runs.
  void start();
  // One step of the chain; every frame.
  void update();
  // Ends the chain: the currency counters off, the waiting overlay on in a network session (the
  // backing fade off otherwise), state 0.
  void finish();
  void showRetryPopup();
  bool isRunning() const { return state != 0; }

  int32_t state = 0;  // 0 not running, 1 to 9 the step of the chain (9: the offline finishing order)
  int32_t retryChoice = kNone;
  int32_t retryPrice = 0;
  int32_t tempAssists[3] = {-1, -1, -1};  // assists equipped here for the retry, per slot

  // ----- the prompt's steps -----
  void quitStep(UiPopupButtonAnswer* answer);
  void freeRetryStep(UiPopupButtonAnswer* answer);
  void starsRetryStep(UiPopupButtonAnswer* answer);
  void gemsRetryStep(UiPopupButtonAnswer* answer);
  void energyWatch(float dt, UiPopupUpdateAnswer* answer);

private:
  void show(int32_t overlay);
  bool onScreen(int32_t overlay) const;
  void afterResults();
  void endStep();
  void updateRetry();
  void unequipTemporaryAssists();
  static Player* leadPlayer();
};
