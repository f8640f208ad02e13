// What the loading page reads and drives: the load it covers, the loading state's wait, the
// tutorials and hint marks of the profile, the hints' entries, texts and the moves it makes when
// the load is done. The game answers through its own; tests put a scripted one in its place.
#pragma once

#include <cstdint>

class LoadingServices {
public:
  // Hint kinds, in the order the rotation tries them.
  enum HintKind : int32_t { kPowerup = 0, kTrack = 1, kTip = 2, kRaceMode = 3, kHintKinds = 4 };

  virtual ~LoadingServices() = default;
  static LoadingServices& get();
  // Replaces the services (null: the game's own again).
  static void set(LoadingServices* services);

  // The flow manager's load target (2 a race) and play mode (1 single player, 2 multiplayer).
  virtual int32_t loadTarget() const = 0;
  virtual int32_t playMode() const = 0;
  virtual bool isChallengeRace() const = 0;
  virtual bool countsForProgression() const = 0;
  virtual bool hasServerTime() const = 0;
  virtual bool hasNetworkLink() const = 0;
  // The loading state waits for the page and nothing holds it.
  virtual bool isStateWaiting() const = 0;
  virtual bool isFadeComplete() const = 0;
  // The main menu's three pictures have loaded (a return to the main menu waits for them).
  virtual bool areMainMenuPicturesLoaded() const = 0;
  virtual bool isFirstCareerRace() = 0;
  virtual bool isTutorialDone(int32_t flag) const = 0;
  virtual void markTutorialDone(int32_t flag) = 0;
  // The event's track as shown (its localised name), null without one.
  virtual const char* trackName() const = 0;

  // Hints: entries of a kind (tracks: the ones no unlocked cup reaches yet), whether an entry may
  // show (eligible and not shown yet), the profile's marks and its next kind.
  virtual int32_t hintEntries(int32_t kind) const = 0;
  virtual bool isHintEligible(int32_t kind, int32_t entry) const = 0;
  virtual bool isHintShown(int32_t kind, int32_t entry) const = 0;
  virtual void setHintShown(int32_t kind, int32_t entry, bool shown) = 0;
  virtual int32_t nextHintKind() const = 0;
  virtual void setNextHintKind(int32_t kind) = 0;
  // What a power-up, track or race-mode hint shows (tips come from the page's own table): text
  // keys still to localise, picture files, and the race mode's icon override; null for none.
  struct HintContent {
    const char* name = nullptr;
    const char* description = nullptr;
    const char* image = nullptr;
    const char* secondImage = nullptr;  // a power-up's picture of its own category
    const char* iconOverride = nullptr;
  };
  virtual HintContent hintContent(int32_t kind, int32_t entry) const = 0;
  // [0, count).
  virtual int32_t randomBelow(int32_t count) = 0;
  virtual float randomRange(float low, float high) = 0;
  virtual const char* localised(const char* key) = 0;

  // The moves once the load is done, and what is cleared after a return.
  virtual void stopNetworking() = 0;
  virtual void resetNetworkRace() = 0;
  virtual bool isNetworkLinkFinished() const = 0;
  virtual void clearReturnMarkers() = 0;
  virtual void reportLoadingShown() = 0;
};
