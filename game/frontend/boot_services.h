// What the boot page waits on and starts: the front-end file groups, the sound banks, the perk
// data, the game values, the lead player, the save, the unlock system, the tutorials and the
// launch. The game answers through GameBootServices; tests put a scripted one in its place.
#pragma once

#include <cstdint>

class BootServices {
public:
  static constexpr int32_t kFrontEndGroups = 5;  // file groups 0-4

  virtual ~BootServices() = default;
  // The services the boot page uses unless a test set others; never null.
  static BootServices& get();
  // Replaces the services (null: the game's own again).
  static void set(BootServices* services);

  virtual bool isGroupLoaded(int32_t group) const = 0;
  virtual bool isGroupUnloaded(int32_t group) const = 0;
  virtual void requestGroup(int32_t group) = 0;
  virtual void releaseGroup(int32_t group) = 0;
  virtual void requestFrontEndBanks() = 0;
  // The main-menu background overlay is ready to be shown behind the legal text.
  virtual bool isBackgroundReady() const = 0;
  virtual bool areBankLoadsPending() const = 0;
  // One step of the perk data's load; true once it is done.
  virtual bool stepPerkLoad() = 0;
  virtual bool areGameValuesReady() const = 0;
  // The drivers' grid cleared and the lead player made (kept when one exists).
  virtual void createLeadPlayer() = 0;
  virtual bool isAutomationRunning() const = 0;
  virtual void loadSave() = 0;
  virtual bool isSaveLoading() const = 0;
  virtual bool hasSaveFailed() const = 0;
  virtual void saveGame() = 0;
  virtual bool isUnlockSystemBusy() const = 0;
  // The lead player's profile after its load: the boot flag, the initial stars (reported), the
  // sign-ins and, under automation, the automation's profile.
  virtual void primeProfile() = 0;
  virtual bool isTutorialDone(int32_t flag) const = 0;
  // Whether tutorial prompt id is due; a due prompt is marked done when markDone is set.
  virtual bool takePrompt(int32_t id, bool markDone) = 0;
  // The gems gift of the player's licence, 0 for none.
  virtual int32_t gemsGift() const = 0;
  // Shows the gift pop-up; done is called once when its button is pressed.
  virtual void showGemsGift(int32_t amount, void (*done)(void*), void* user) = 0;
  // The acknowledge pop-up of a save that could not be read.
  virtual void showSaveFailed() = 0;
  // The local-notification payload the game was opened from, null without one.
  virtual const char* pendingPayload() const = 0;
  virtual bool isSelectedDriverLocked() const = 0;
  virtual void rememberSelectedDriver() = 0;
  virtual void ensureSelectedDriver() = 0;
  virtual void launchEvent() = 0;
  // A first run's race: the career's first event.
  virtual void launchFirstEvent() = 0;
  virtual bool isSkipFrontEnd() const = 0;
  virtual bool isSkipFrontEndNetworked() const = 0;
  virtual void startSkippedFrontEndNetwork() = 0;
  // A LAN session opened from the start (kova --lan) gathers its players: the front end opens on
  // the multiplayer lobby, as a session started from the menus does.
  virtual bool isSessionGathering() const = 0;
  virtual void setPlayMode(int32_t mode) = 0;
  // Analytics: the boot watch's stall, the notification, the career marker and the leaving set.
  virtual void reportStall(int32_t step) = 0;
  virtual void reportNotificationOpened(const char* payload) = 0;
  virtual void reportCareerMarker() = 0;
  virtual void reportBootLeft() = 0;
  // A stand-in for the player (the console) completed the boot already and drives the front end.
  virtual bool isBootCompletedElsewhere() const = 0;
  // The UI system's application state: 0 boot, 1 front end, 2 loading, 3 race.
  virtual uint32_t appState() const = 0;
  virtual bool isWatermarkOn() const = 0;
};
