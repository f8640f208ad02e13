// The pause page's services in the game: the session, the lead player's energy and Gems, the
// pop-ups and the race flow's restart.
#include "frontend/mp_pause.h"

#include "framework/analytics_events.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/save/save_system.h"
#include "race/flow/race_flow_system.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_tutorial_flags.h"

#include <cstring>

namespace {
// Answers the pause page's questions and carries out its actions by looking up the game's systems
// on each call, so the only state kept here is the pending pop-up answer. A question stores the
// caller's function and page, then asks the pop-up requester; the confirm button comes back
// through onConfirm, which hands the page to the stored function. When a system is absent, queries
// fall back to a default value and actions do nothing.
constexpr uint32_t kRestartReason = 21;

class GamePauseServices final : public PauseServices {
public:
  bool hasMultiplayerLink() const override { return NetworkMessaging::get().isSessionActive(); }
  // True only when the driver tutorial is done, the energy is exactly 0 and a career event is set.
  // consumeRestartEnergy repeats the tutorial and event conditions, so a change to one belongs in
  // both.
  bool restartNeedsEnergy() const override {
    const UiTutorialFlags* flags = UiTutorialFlags::instance();
    const PlayerProfile* profile = UiCommon::getLeadProfile();
    const UiFlowManager* flow = UiFlowManager::instance();
    return flags != nullptr && flags->driverTutorialDone() && profile != nullptr && profile->driver.getEnergy(-1) == 0 &&
           flow != nullptr && flow->careerEvent != 0;
  }
  int32_t gems() const override {
    const PlayerProfile* profile = UiCommon::getLeadProfile();
    return profile != nullptr ? static_cast<int32_t>(profile->experience.getResource(kGems)) : 0;
  }
  int32_t restartPrice() const override {
    // Read again on each call, and the cast drops the fraction: 4.9 becomes 4.
    return static_cast<int32_t>(GameValueFloat::readEntryNumber(GameValueDatabase::findValue("unlocks.parameters.costSpecialEventCreate")));
  }
  void spendGems(int32_t price) override {
    Player* lead = UiCommon::getLeadPlayer();
    // The price test must come before the unsigned cast below, where -1 would turn into
    // 4294967295.
    if (lead == nullptr || lead->profile == nullptr || price <= 0) return;
    // A result of 0 ends the call, so neither the analytics event nor the confirm sound follows.
    if (lead->profile->experience.spendResource(kGems, static_cast<uint32_t>(price), false) == 0) return;
    // Spending is logged as a negative change: a price of 5 is sent as -5.
    AnalyticsEvents::logCurrencyChange(lead, 1, -static_cast<float>(price), -1, kRestartReason, false);
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playConfirm();
  }
  void rechargeAndConsumeEnergy() override {
    if (PlayerProfile* profile = UiCommon::getLeadProfile()) {
      // The recharge has to come before the consumption, so that the restart takes its energy from
      // the refilled driver.
      profile->driver.rechargeEnergy(profile->driver.resolveDriver(-1));
      (void)profile->driver.consumeEnergy();
    }
  }
  void consumeRestartEnergy() override {
    const UiTutorialFlags* flags = UiTutorialFlags::instance();
    const UiFlowManager* flow = UiFlowManager::instance();
    PlayerProfile* profile = UiCommon::getLeadProfile();
    if (profile != nullptr && flags != nullptr && flags->driverTutorialDone() && flow != nullptr && flow->careerEvent != 0)
      (void)profile->driver.consumeEnergy();
  }
  void saveGame() override {
    if (SaveSystem* saves = SaveSystem::get()) saves->save();
  }
  void requestRestart() override {
    if (RaceFlowSystem* flow = RaceFlowSystem::get()) flow->requestRestart();
  }
  void showNotEnoughGems(int32_t shortfall) override {
    if (UiPopupRequester* requester = UiPopupRequester::instance()) requester->requestNotEnoughGems(shortfall, 1);
  }
  void askRestart(Answer answer, void* page) override { ask(answer, page, kRestart); }
  void askRestartWithoutEnergy(Answer answer, void* page) override { ask(answer, page, kRestartPaid); }
  void askQuit(Answer answer, void* page) override { ask(answer, page, kQuit); }
  bool countsForProgression() const override {
    const UiFlowManager* flow = UiFlowManager::instance();
    return flow != nullptr && flow->careerEvent != 0;
  }
  bool isFirstTutorialDone() const override {
    const UiTutorialFlags* flags = UiTutorialFlags::instance();
    // Absent flags count as done here, whereas the energy checks above treat them as not done.
    return flags == nullptr || flags->isDone(0);
  }
  bool isChallengeRace() const override {
    const UiFlowManager* flow = UiFlowManager::instance();
    // The name can be null, and strcmp needs a real string, so the order of these tests matters.
    return flow != nullptr && flow->raceModeName != nullptr && std::strcmp(flow->raceModeName, "Challenge") == 0;
  }
  void markGoalsSeen() override {
    if (PlayerProfile* profile = UiCommon::getLeadProfile())
      for (UnlockGoalSlot& slot : profile->unlocks.goalSlots) slot.isNew = 0;
  }

private:
  enum Kind : int32_t { kRestart, kRestartPaid, kQuit };
  void ask(Answer answer, void* page, int32_t kind) {
    // One answer is pending at a time: a new question replaces the function and page of the
    // previous one.
    m_answer = answer, m_page = page;
    UiPopupRequester* requester = UiPopupRequester::instance();
    if (requester == nullptr) return;
    // Bound to this object, which is the static one from PauseServices::game() and so is still
    // there when the player answers.
    const UiPopupButtonCallback confirm = UiPopupButtonCallback::fromMember(this, &GamePauseServices::onConfirm);
    if (kind == kQuit) requester->requestQuitRace(nullptr, &confirm);
    else if (kind == kRestart) requester->requestRestartRace(nullptr, &confirm, 0);
    else requester->requestOutOfEnergyInRace(nullptr, &confirm, 1);
  }
  void onConfirm(UiPopupButtonAnswer*) {
    if (m_answer != nullptr) m_answer(m_page);
    // A confirm that arrives again without a new question then finds no function and does nothing.
    m_answer = nullptr;
  }
  Answer m_answer = nullptr;
  void* m_page = nullptr;
};
} // namespace

PauseServices& PauseServices::game() {
  static GamePauseServices services;
  return services;
}
