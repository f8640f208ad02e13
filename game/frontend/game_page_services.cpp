// The race page's services in the game: the view's camera, the first event's tutorial, the
// controls prompt and the daily challenge.
#include "frontend/mp_game.h"

#include "base/core/kt_string.h"
#include "camera_audio/cameras/camera_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "race/flow/race_manager.h"
#include "ui/common/ui_common.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_system.h"
#include "ui/system/ui_tutorial_flags.h"

namespace {
// The same flag number is asked about in isControlsPromptDue and marked in markControlsPromptDone.
// If the two differed, finishing the prompt would mark some other flag.
constexpr int32_t kControlsPrompt = 25;

class GameRacePageServices final : public GamePageServices {
public:
  bool isViewportCameraActive() const override {
    const CameraSystem* cameras = CameraSystem::get();
    // any camera on viewport 0 shows the race: a chase camera, or the race's own view
    return cameras != nullptr && (cameras->getViewportCamera(0) != nullptr || cameras->getViewportEntry(0) != nullptr);
  }
  bool isFirstEventTutorialPending() const override {
    const RaceManager* race = RaceManager::get();
    // Pending means enabled and still at a stage below 1: stage 0 answers true, stage 1 answers
    // false.
    return race != nullptr && race->firstEventTutorial.enabled != 0 && race->firstEventTutorial.getStage() < 1;
  }
  void beginFirstEventTutorial() override {
    if (RaceManager* race = RaceManager::get()) race->firstEventTutorial.beginAfterControls(UiCommon::getLeadPlayer());
  }
  bool isControlsPromptDue() override {
    UiTutorialFlags* flags = UiTutorialFlags::instance();
    return flags != nullptr && flags->shouldShow(kControlsPrompt) != 0;
  }
  void markControlsPromptDone() override {
    if (UiTutorialFlags* flags = UiTutorialFlags::instance()) flags->markDone(kControlsPrompt);
  }
  bool skipsControlsSelection() const override {
    const Player* lead = UiCommon::getLeadPlayer();
    // With no lead player the scheme is -1, which matches neither 4 nor 5, so the second display
    // or the game value decides.
    const int32_t scheme = lead != nullptr ? lead->getControlScheme() : -1;
    const UiSystem* ui = UiSystem::instance();
    const GameValueEntry* skip = GameValueDatabase::findValue("tutorials.defaultControls.skipControlsSelection");
    // One of the conditions is enough to skip the selection. A missing game value reads 0 and so
    // does not skip it.
    return scheme == 4 || scheme == 5 || (ui != nullptr && ui->isSecondDisplayConnected()) ||
           GameValueFloat::readEntryNumber(skip) != 0.0f;
  }
  bool isChallengeRace() const override {
    const RaceManager* race = RaceManager::get();
    // The mode name is tested for null before the comparison, and compare gives 0 when the texts
    // are equal.
    return race != nullptr && race->raceMode != nullptr && KtString::compare(race->raceMode, "Challenge") == 0;
  }
  bool isChallengeUnavailable() const override {
    const UiCommon* common = UiCommon::instance();
    // Until the server time is known the challenge is not reported as unavailable, whatever the
    // daily state says.
    return common != nullptr && common->hasServerTime() && common->isDailyChallengeUnavailable() != 0;
  }
};

} // namespace

GamePageServices& GamePageServices::game() {
  // Built on the first call and shared by later ones. The class has no fields, so nothing carries
  // over between races.
  static GameRacePageServices services;
  return services;
}

