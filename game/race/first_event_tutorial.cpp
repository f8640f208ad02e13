// The first event's stages, its pages and the one-time prompts.
#include "race/first_event_tutorial.h"

#include "base/core/kt_log.h"
#include "framework/database/database.h"
#include "framework/database/race_mode_table.h"
#include "framework/game_services.h"
#include "framework/game_stand_in_systems.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/race_settings.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"

#include <cstdio>

namespace {
constexpr const char* kValueNames[FirstEventTutorial::kValueCount] = {
    "tutorials.firstEventTutorial.distanceToPurchaseGate",
    "tutorials.firstEventTutorial.distanceToPitLane",
    "tutorials.firstEventTutorial.trackDeltaToTriggerBoostChargeMessage",
    "tutorials.firstEventTutorial.trackDeltaToTriggerUseBoostMessage",
    "tutorials.firstEventTutorial.stage1RaceFinishDuration",
    "tutorials.firstEventTutorial.eventRestartFadeTime",
    "tutorials.firstEventTutorial.numLapsInRace",
    "tutorials.firstEventTutorial.damageTutorialDelay",
    "tutorials.defaultControls.skipControlsSelection",
    "kart.damage.damageAmountToEnableRepairPickUp",
};

// The race modes with an intro, by the race-mode table's cached slot, with their page and flag.
struct ModeIntro {
  uint32_t slot;
  uint32_t page;
  ProfileTutorials::Flag flag;
};
constexpr ModeIntro kModeIntros[] = {
    {4, FirstEventTutorial::kGatesPage, ProfileTutorials::kFirstGatesEventPlayed},
    {1, FirstEventTutorial::kEliminationPage, ProfileTutorials::kFirstEliminationEventPlayed},
    {2, FirstEventTutorial::kRefuelPage, ProfileTutorials::kFirstRefuelEventPlayed},
    {3, FirstEventTutorial::kPolePositionPage, ProfileTutorials::kFirstPolePositionEventPlayed},
};

ProfileTutorials* promptsOf(const Player* player) {
  return player != nullptr && player->profile != nullptr ? &player->profile->tutorials : nullptr;
}

// Control schemes 4 and 5 are the game pads: they need no controls page.
bool usesPad(const Player* player) {
  const int32_t scheme = player != nullptr ? player->getControlScheme() : -1;
  return scheme == 4 || scheme == 5;
}
} // namespace

FirstEventTutorial::Frame FirstEventTutorial::gather(const RaceManagerSystem* race) {
  Frame frame;
  const PlayersSystem* players = PlayersSystem::get();
  frame.leadPlayer = players != nullptr ? players->getLeadPlayer() : nullptr;
  frame.leadKart = kartOf(frame.leadPlayer);
  // a race whose karts another player object drives for the lead (the sample race's own touch
  // player) has the lead's kart on the first view
  for (EntrantIterator it = EntrantIterator::begin(); frame.leadPlayer != nullptr && frame.leadKart == nullptr && it.get() != nullptr; it.next()) {
    const Entrant* entrant = it.get();
    if ((entrant->viewportMask & 1u) != 0 && entrant->player != nullptr && entrant->player->isLocal()) frame.leadKart = entrant->kart;
  }
  frame.raceFlowState = race != nullptr ? race->getRaceFlowState() : 0;
  frame.networkSession = NetworkMessaging::get().isSessionActive();
  return frame;
}

Kart* FirstEventTutorial::kartOf(const Player* player) {
  for (KartIterator it = KartIterator::first(); player != nullptr && it.current != nullptr; it.next())
    if (it.current->getEntrant() != nullptr && it.current->getEntrant()->player == player) return it.current;
  // karts kept outside the kart system are reached through their entrants
  for (EntrantIterator it = EntrantIterator::begin(); player != nullptr && it.get() != nullptr; it.next())
    if (it.get()->player == player && it.get()->kart != nullptr) return it.get()->kart;
  return nullptr;
}

void FirstEventTutorial::loadValues() {
  for (uint32_t i = 0; i < kValueCount; ++i) values[i] = GameValueDatabase::findValue(kValueNames[i]);
}

float FirstEventTutorial::value(Value v) const {
  const GameValueEntry* entry = values[v];
  return entry != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
}

void FirstEventTutorial::start(bool on, uint32_t at) {
  active = on ? 1 : 0;
  stage = on ? at : 0;
  if (!on) enabled = 0;
}

void FirstEventTutorial::beginAfterControls(const Player* leadPlayer) {
  if (enabled == 0) return;
  reset();
  const bool skip = values[kSkipControls] != nullptr && GameValueBool::read(values[kSkipControls]->value);
  start(true, usesPad(leadPlayer) || skip ? 2 : 1);
}

void FirstEventTutorial::onRaceEnter(Player* leadPlayer, bool restart) {
  damageTimer = -1.0f;
  if (enabled == 0 || stage > 7) return;
  // The game page may begin the lesson before the race's first entry lands (its controls page
  // holds the race): starting it again would ask for the controls twice.
  if (!restart && active != 0) return;
  // the lesson starts over: its pick-up prompt is due again
  if (ProfileTutorials* prompts = promptsOf(leadPlayer)) prompts->set(ProfileTutorials::kFirstWeaponPickedUp, false);
  reset();
  start(true, 1);
}

void FirstEventTutorial::showStagePage(uint32_t page, bool networkSession) {
  if (active != 1) return;
  active = 2;
  shownPage = page;
  if (!networkSession) MenuPageHistory::instance().showInGameTutorial(static_cast<int32_t>(page));
}

void FirstEventTutorial::showPrompt(uint32_t page, bool networkSession) {
  if (active == 1) active = 2;
  shownPage = page;
  if (!networkSession) MenuPageHistory::instance().showInGameTutorial(static_cast<int32_t>(page));
}

void FirstEventTutorial::nextStage(uint32_t at) {
  if (MenuPageHistory::instance().isPageChangePending()) return;
  active = 1;
  stage = at;
  shownPage = kNoPage;
}

void FirstEventTutorial::update(float dt, const Frame& frame) {
  if (frame.leadPlayer == nullptr) return;
  updateDamagePrompt(dt, frame);
  if (active == 0) return;
  step(frame, frame.leadKart);
  if (frame.leadKart != nullptr) lastLap = frame.leadKart->getProgress().lap;
}

// Without a lead kart the pages of the start still show; the lessons wait for one.
void FirstEventTutorial::step(const Frame& frame, Kart* kart) {
  const int32_t lap = kart != nullptr ? kart->getProgress().lap : 0;
  const float progress = kart != nullptr ? kart->getProgress().lapDistance : 0.0f;
  const bool released = kart != nullptr && kart->getEntrant() != nullptr && kart->getEntrant()->score.racingLineBoostUsed != 0;
  const bool lesson = kart != nullptr && lap >= 1 && !released;
  // A prompt's page seen in the middle of a stage hands the stage back as it was.
  if (active == 2 && shownPage > kUseBoostPage) {
    nextStage(stage);
    return;
  }
  switch (stage) {
  case 1:
    if (usesPad(frame.leadPlayer) || (values[kSkipControls] != nullptr && GameValueBool::read(values[kSkipControls]->value)) ||
        shownPage == kControlsPage)
      nextStage(2);
    else
      showStagePage(kControlsPage, frame.networkSession);
    break;
  case 2:
    if (frame.raceFlowState != kRaceRunning) break;
    if (kart != nullptr) kart->getDamage().setEnabled(false);  // the lesson is not about damage
    nextStage(3);
    break;
  case 3: nextStage(4); break;
  case 4:
    // a finished race shows no lesson: the finish line's new lap would put a page over the results
    if (!lesson || frame.raceFlowState == kRaceFinished || progress <= value(kBoostChargeDelta)) break;
    if (shownPage == kChargeBoostPage) nextStage(5);
    else showStagePage(kChargeBoostPage, frame.networkSession);
    break;
  case 5:
    if (frame.raceFlowState == kRaceFinished) {
      start(false, 0);
      break;
    }
    if (lesson) {
      if (shownPage == kUseBoostPage) nextStage(6);
      else if (shownPage == kChargeBoostPage) nextStage(5);  // the reminder was seen: wait for the charge again
      else if (progress > value(kUseBoostDelta) && kart->getBatteryPoint().battery.level > 0) showStagePage(kUseBoostPage, frame.networkSession);
      else if (lap != lastLap) showStagePage(kChargeBoostPage, frame.networkSession);
    }
    break;
  case 6:
    // the kart's stored boost goes off at its level (none at level 0) and the entrant is marked
    if (kart == nullptr) break;
    kart->getBatteryPoint().discharge();
    start(true, 7);
    break;
  case 7:
    if (frame.raceFlowState == kRaceFinished) start(false, 0);
    break;
  default: start(false, 0); break;
  }
}

void FirstEventTutorial::updateDamagePrompt(float dt, const Frame& frame) {
  ProfileTutorials* prompts = promptsOf(frame.leadPlayer);
  const Kart* kart = frame.leadKart;
  if (prompts == nullptr || kart == nullptr || prompts->get(ProfileTutorials::kFirstPitlaneApproachedWhilstDamaged)) return;
  const bool onGamePage = MenuPageHistory::instance().getCurrentPageIndex() == MenuPageHistory::kGame;
  if ((frame.raceFlowState != kRaceRunning && onGamePage) || kart->getDamage().getState() != KartDamage::kWrecked) return;
  if (kart->getDamage().getDamageRatio() >= value(kDamageForRepair) * 0.01f && damageTimer <= 0.0f) damageTimer = value(kDamageDelay);
  if (damageTimer > 0.0f) damageTimer -= dt;
  if (damageTimer > 0.0f) return;
  damageTimer = -1.0f;
  prompts->set(ProfileTutorials::kFirstPitlaneApproachedWhilstDamaged, true);
  showPrompt(kDamagePage, frame.networkSession);
}

uint8_t FirstEventTutorial::checkFirstPickup(const Entrant* entrant, int32_t raceFlowState, bool networkSession) {
  const Player* player = entrant != nullptr ? entrant->player : nullptr;
  // without a profile there is no flag to keep it to once: no prompt
  ProfileTutorials* prompts = player != nullptr && player->isLocal() ? promptsOf(player) : nullptr;
  if (raceFlowState != kRaceRunning || prompts == nullptr || prompts->get(ProfileTutorials::kFirstWeaponPickedUp)) return 0;
  prompts->set(ProfileTutorials::kFirstWeaponPickedUp, true);
  showPrompt(kFirstPickupPage, networkSession);
  return 1;
}

void FirstEventTutorial::checkPurchaseGate(float gateDistance) { (void)checkPurchaseGate(gateDistance, gather(race)); }

uint8_t FirstEventTutorial::checkPurchaseGate(float gateDistance, const Frame& frame) {
  ProfileTutorials* prompts = promptsOf(frame.leadPlayer);
  if (frame.raceFlowState != kRaceRunning || frame.leadKart == nullptr || prompts == nullptr || prompts->purchaseGatePrompt == 0 ||
      prompts->get(ProfileTutorials::kFirstPurchaseGateApproached))
    return 0;
  const float ahead = gateDistance - frame.leadKart->getProgress().lapDistance;
  if (ahead < 0.0f || ahead > value(kDistanceToPurchaseGate)) return 0;
  prompts->set(ProfileTutorials::kFirstPurchaseGateApproached, true);
  showPrompt(kPurchaseGatePage, frame.networkSession);
  return 1;
}

uint8_t FirstEventTutorial::checkRaceModeIntro(const Player* leadPlayer, bool networkSession) {
  ProfileTutorials* prompts = promptsOf(leadPlayer);
  const RaceSettingsStore* store = RaceSettingsStore::get();
  if (networkSession || prompts == nullptr || store == nullptr) return 0;
  for (const ModeIntro& intro : kModeIntros) {
    if (!store->isMode(intro.slot)) continue;
    if (prompts->get(intro.flag)) return 0;
    prompts->set(intro.flag, true);
    showPrompt(intro.page, false);
    return 1;
  }
  return 0;
}

void FirstEventTutorial::fadeForRestart() const {
  struct {
    MessageRecord header;
    int32_t kind;
    float time;
  } fade{{}, 0, value(kRestartFadeTime)};
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&fade.header, "UiMessageTriggerFade", sizeof(fade));
}
