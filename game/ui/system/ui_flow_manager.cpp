// The flow manager's life and settings; the launch is in ui_event_launch.cpp.
#include "ui/system/ui_flow_manager.h"

#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "framework/game_module.h"
#include "framework/profile/profile_driver.h"
#include "framework/user_preferences.h"
#include "ui/system/ui_results_sequencer.h"

#include <cstdio>

namespace {
// Registers the one live flow manager and prepares launches that do not come from the front-end
// pages. Each launch method writes the event kind and the track into the manager's fields before
// calling launchEvent. The constructor sets this pointer and hands fantasyModeOfFlow to the
// profile driver; that function looks the pointer up on each call, so it answers false once the
// manager is gone.
UiFlowManager* g_manager = nullptr;

// A missing store and a failed read both give false; value is cleared after an error so that
// nothing the call wrote counts.
bool configFlag(KtConfigStore* config, const char* key) {
  bool value = false;
  if (config != nullptr && config->getBool(key, value, false) != 0) value = false;
  return value;
}
// The profile's level records follow the game being played.
bool fantasyModeOfFlow() { return g_manager != nullptr && g_manager->fantasyCups == 1; }
} // namespace

UiFlowManager* UiFlowManager::instance() { return g_manager; }

UiFlowManager::UiFlowManager(KtIAllocPool* pool) : allocator(pool), driverCandidates(pool), m_random(1u) {
  for (int32_t& choice : driverChoice) choice = -1;
  (void)driverCandidates.setCapacity(0, KtVector<int32_t>::kUnbounded);  // no buffer yet: cannot fail
  g_manager = this;
  ProfileDriver::setFantasyModeSource(&fantasyModeOfFlow);
  makeCurrent();
}

UiFlowManager::~UiFlowManager() {
  // A manager built later has already taken over as the instance, and destroying the older one
  // must not unregister it.
  if (g_manager == this) g_manager = nullptr;
}

void UiFlowManager::launchQuickRace(const char* name) {
  // Copied, and cut to 31 characters, because raceModeName keeps only a pointer and would dangle
  // once the caller's string goes.
  std::snprintf(m_consoleMode, sizeof(m_consoleMode), "%s", name != nullptr ? name : "Race");
  eventKind = kQuickRace;
  raceMode = kNoRaceMode;
  raceModeName = m_consoleMode;
  const char* track = CurrentRaceSettings::getCurrent().trackName;
  std::snprintf(trackName, sizeof(trackName), "%s", track);
  std::snprintf(requestedTrack, sizeof(requestedTrack), "%s", track);
  launchEvent();
}

void UiFlowManager::takeCurrentTrack() {
  const char* track = CurrentRaceSettings::getCurrent().trackName;
  std::snprintf(trackName, sizeof(trackName), "%s", track);
  std::snprintf(requestedTrack, sizeof(requestedTrack), "%s", track);
  resolveTrackName();
}

void UiFlowManager::launchFirstEvent() {
  eventKind = kCareer;
  takeCurrentTrack();
  // the launch takes this as the first event whatever prompt 0 says; the profile is not touched
  m_firstEventForced = true;
  // The flag spans only this call; left up, it would force the first-event path on the next launch
  // too.
  launchEvent();
  m_firstEventForced = false;
}

void UiFlowManager::loadSettings() {
  GameModule* game = GameModule::getInstance();
  KtApplicationModule* application = game != nullptr ? game->getKtApplicationModule() : nullptr;
  KtConfigStore* config = application != nullptr ? application->getConfigStore() : nullptr;
  demo = configFlag(config, "UI.Demo") ? 1 : 0;
  disablePause = configFlag(config, "UI.DisablePause");
  hideLoadingScreens = configFlag(config, "UI.HideLoadingScreens");
  tutorialsSkipped = 0;
  // The demo switches only ever turn services off.
  UserPreferences::setBool(UserPreferences::kAppRaterEnabled, !configFlag(config, "Demo.DisableAppRater"));
  // Without a store both demo flags read false, so both preferences are written as true.
  UserPreferences::setBool(UserPreferences::kMarketingContent, !configFlag(config, "Demo.DisableMarketingContent"));
}

void UiFlowManager::endResults() {
  if (UiResultsSequencer* results = UiResultsSequencer::instance(); results != nullptr && results->isRunning()) results->finish();
}
