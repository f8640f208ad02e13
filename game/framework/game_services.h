// The framework's share of services that areas above it own: the UI flow and the HUD (whose
// managers derive from these and become the instance), UI events, the race's entrants and
// settings, and the console's UI script lines that stand in for a player's taps.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"
#include "menu_page_history.h"
#include "race_entrant_slot.h"
#include "race_flow_requests.h"
#include "save/save_system.h"

#include <cstdint>
#include <memory>

class FileGroupSystem;
#include <string>
#include <vector>

// What the UI's stand-in page managers and members were asked, in order ("menu init",
// "overlay update"...), while a test records.
class UiCallLog {
public:
  static void record(const char* manager, const char* call);
  static std::vector<std::string> s_calls;
  static bool s_recording;
};

// What the framework reads of the current event's settings: the front end's choice of track
// (the sample's first track until one is chosen), mirroring, the place in a championship and
// the team mode. The race area's settings store writes them as an event is launched.
class CurrentRaceSettings {
public:
  struct Settings {
    char trackName[64] = "Harbour Loop";
    bool mirrored = false;
    bool championship = false;
    int32_t raceIndex = 0;
    int32_t raceCount = 1;
    int32_t teamMode = 0;  // 0 no teams
    int32_t entrantCount = 12;  // the most entrants the event's settings take (at most 12)
  };
  static Settings& getCurrent();
};

// The framework's share of the UI flow manager: the flow mode the application states read and
// write, the application phase and the two configuration flags. The UI area's flow manager
// derives from it and, while it exists, is the instance; before that a process-wide one answers.
class UiFlow {
public:
  enum FlowMode : int32_t { kRaceRunning = 0, kToFrontEnd = 1, kLoadRace = 2, kNextCupRace = 3, kAbandoned = 5, kQuit = 6 };
  enum Phase : int32_t { kBoot = 0, kFrontEnd = 1, kLoading = 2, kRace = 3 };
  static UiFlow& instance();
  UiFlow() = default;
  virtual ~UiFlow();
  UiFlow(const UiFlow&) = delete;
  UiFlow& operator=(const UiFlow&) = delete;
  bool isPauseDisabled() const { return disablePause; }
  bool hidesLoadingScreens() const { return hideLoadingScreens; }
  void setFlowMode(int32_t mode);
  void setPhase(int32_t newPhase);
  // Turns the player's choices into the race and asks for it to load; without the UI area only
  // the flow mode moves.
  virtual void launchEvent() { setFlowMode(kLoadRace); }
  // The console's stand-in for the front end: a quick race of the mode on the current track.
  virtual void launchQuickRace(const char* raceModeName) { (void)raceModeName, launchEvent(); }
  // The console's stand-in for the first launch of a new profile: the guided first event.
  virtual void launchFirstEvent() { launchEvent(); }
  // The race state leaves the race: results still showing end (nothing without the UI area).
  virtual void endResults() {}
  // The fields back to their defaults (tests).
  void reset();

  int32_t flowMode = 0;
  int32_t phase = 0;
  bool disablePause = false;
  bool hideLoadingScreens = false;
  uint8_t raceFinishing = 0;  // raised by the race flow only while it posts "RACE_FLOW_FINISHED"
  uint8_t customEvent = 0;    // the player launched a custom event of their own choosing

protected:
  // The derived flow manager becomes the instance while it lives.
  void makeCurrent();
};

// What the framework, the race and the weapons reach of the HUD: whether its intro still holds
// the start, the entrant viewport 0 shows and the twelve interference flags (one per viewport).
// The HUD area's page manager derives from it and, while it exists, is the instance; before that
// a process-wide one answers (the intro never holds unless a test sets holdIntro).
class HudServices {
public:
  static HudServices& instance();
  HudServices() = default;
  virtual ~HudServices();
  HudServices(const HudServices&) = delete;
  HudServices& operator=(const HudServices&) = delete;
  virtual bool isIntroPending() const { return holdIntro; }
  // Kept for viewport 0 only; the entrant system and the states hand (0, null) before the
  // entrants are cleared.
  virtual void setViewportEntrant(uint32_t viewport, RaceEntrantSlot* entrant) {
    if (viewport == 0) viewport0Entrant = entrant;
  }
  RaceEntrantSlot* getViewportEntrant() const { return viewport0Entrant; }
  // The jamming effect's flags, by viewport index (0-11).
  void raiseInterferenceFlag(uint32_t viewport) {
    if (viewport < 12) interferenceFlags[viewport] = 1;
  }
  void clearInterferenceFlags() {
    for (uint8_t& flag : interferenceFlags) flag = 0;
  }
  // The fields back to their defaults (tests).
  void reset();

  bool holdIntro = false;
  RaceEntrantSlot* viewport0Entrant = nullptr;
  uint8_t interferenceFlags[12] = {};

protected:
  // The derived page manager becomes the instance while it lives.
  void makeCurrent();
};

// UI events by name ("BootComplete", "loading_complete", "RacePause"...): handlers added and
// removed by their owners, sent by the UI (or a console line standing in for it).
class UiEvents {
public:
  using Handler = KtDelegate<void()>;
  static void addHandler(const char* event, const Handler& handler);
  static void removeHandler(const char* event, const Handler& handler);
  // Calls every handler of the event; the number called.
  static uint32_t send(const char* event);
  static uint32_t handlerCount(const char* event);
  static void reset();
};

// The entrants of the race and the local players' count, as the framework reads them.
class RaceEntrants {
public:
  static RaceEntrants& get();
  RaceEntrantSlot* findEntrantInViewport(uint32_t viewport);
  RaceEntrantSlot* findByUniqueId(uint32_t uniqueId);
  // The record at slot, null past the roster.
  RaceEntrantSlot* at(uint32_t slot) { return slot < entrants.size() ? entrants[slot].get() : nullptr; }
  // Appends a record the roster owns from now on; answers it.
  RaceEntrantSlot* add(RaceEntrantPtr entrant);
  // The last record unlinked and destroyed.
  void removeLast();
  void removeAllEntrants();
  void onEnterFrontend() { inFrontend = true; }
  void onLeaveFrontend() { inFrontend = false; }
  void reset();

  std::vector<RaceEntrantPtr> entrants;
  uint32_t localPlayers = 1;
  bool inFrontend = false;
};


// Lines of a test script or the console standing in for the player and the UI: UI events,
// "launchrace" and "page <index>", each delivered on the first frame that can take it (an event
// once something handles it, "loading_complete" once the loading state waits for it, a launch
// or a page change in the front end).
class UiScript {
public:
  static void queue(const char* action);
  // Called every frame by the game module (which also registers the console commands).
  static void pump();
  // The quick race of a race mode launched now, as "launchrace" does: the flow manager's launch,
  // then the loading page.
  static void launchRace(const char* mode);
  static size_t pending();
  // Whether a line of that text was delivered (the console stood in for the page sending it).
  static bool wasDelivered(const char* action);
  static void reset();
  // Registers the console commands "ui <event>", "page <index>" and "launchrace" (once the
  // console exists).
  static void registerConsoleCommands();
};
