// The my-goals page: staggered goal pills, their tap animation and the licence offer.
#include "frontend/mp_my_goals.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "framework/analytics/kova_promo.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/menu_page_history.h"
#include "framework/message_system.h"
#include "framework/player.h"
#include "overlays/overlay_page_manager.h"
#include "progression/unlocks/unlock_system.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_button_default.h"
#include "ui/controls/ui_goal_pill.h"
#include "ui/framework/ui_requests.h"

// Brings the goal pills on and off one after another and turns a tap, a help button or the licence
// button into an action. activate refreshes the goals, gives each pill its slot and starts the
// first one; update starts the others by the page's state time, and does the same on the way out.
// While the page is active, preUpdate acts on one press at a time, and m_goalAnimating shuts out
// further input until update sees the tapped pill finish.
MENU_PAGE_DEFINE_TYPE(MP_MyGoals);

namespace {
// The goals come first because pill(i) uses the goal number directly as an index into m_controls.
const UiPageName kGoalsChildren[MP_MyGoals::kChildren] = {uiPageName("goal_0"), uiPageName("goal_1"),
                                                          uiPageName("goal_2"), uiPageName("buy_licence_button")};

constexpr int32_t kGoalsMainMenu = 7;
constexpr int32_t kGoalsHelpButtons[2] = {1, 2};  // back and shop
constexpr int32_t kGoalsLicencePlacement = 5;
constexpr int32_t kGoalsLicencePriceKind = 1;  // gems, as the other licence offers show it

// A goal slot asks for a licence above the player's.
bool goalNeedsLicence(const PlayerProfile& profile, uint32_t slot) {
  // Strictly below: a player at 2 needs a licence for a slot that requires 3, but not for one that
  // requires 2.
  return profile.experience.getResource(0) < profile.unlocks.getSlotRequirement(slot);
}

// Does nothing without a message bus. The page posts category 0 for the shop help button and 9 for
// the licence button.
void postGoalsShop(int32_t category) {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  UiShopRequest request(category, 0, 0, 0, 0);
  uiPostRequest(*bus, request);
}
} // namespace

MP_MyGoals::MP_MyGoals(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name) {
  setTransition(0, 0);
  setChildTable(kChildren, m_controls, kGoalsChildren);
}

void MP_MyGoals::init() {
  MenuPage::init();
  // The null test keeps a repeated init from allocating a second button. If the allocation fails
  // the page still runs, since each later use of m_buyLicence checks it first.
  if (m_buyLicence == nullptr)
    m_buyLicence = ktPoolNew<UiButtonDefault>(getAllocator(), this, uint8_t(0), 4, "lng_fe_event_locked_buy_licence", true,
                                              false, false);
  if (m_buyLicence == nullptr) KtLog::outputArgs("GAME", "mp_my_goals: no memory for the licence button\n");
}

void MP_MyGoals::shutdown() {
  // Returned to the allocator it came from, and cleared so that a later init makes a new one.
  if (m_buyLicence != nullptr) ktPoolDelete(getAllocator(), m_buyLicence);
  m_buyLicence = nullptr;
  MenuPage::shutdown();
}

void MP_MyGoals::loadTweakables() { m_stagger = GameValueDatabase::findValue("ui.mp_goals.pill_stagger_time"); }

// Gives null for a missing child or one of another type, and callers check for that. The index
// itself is not checked.
UiControlGoalPill* MP_MyGoals::pill(int32_t i) const { return dynamic_cast<UiControlGoalPill*>(m_controls[i]); }

void MP_MyGoals::appear(int32_t i) {
  if (UiControlGoalPill* goal = pill(i)) goal->setShown(1), goal->startGoalIn();
}

void MP_MyGoals::leave(int32_t i) {
  if (UiControlGoalPill* goal = pill(i)) goal->startGoalOut();
}

// One active slot above the player's licence is enough to show the button. Without a profile the
// loop does not run and the button is hidden.
void MP_MyGoals::refreshBuyButton() {
  if (m_buyLicence == nullptr) return;
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  bool offered = false;
  for (uint32_t slot = 0; profile != nullptr && slot < ProfileUnlocks::kGoalSlots; ++slot) {
    const bool active = (profile->unlocks.goalSlots[slot].bits[0] & 1u) != 0;
    if (active && goalNeedsLicence(*profile, slot)) offered = true;
  }
  m_buyLicence->setShown(offered);
  if (offered) m_buyLicence->setPrice(UiCommon::getCheapestCategoryPrice(), kGoalsLicencePriceKind);
}

void MP_MyGoals::activate(int32_t previousPage, int32_t forward) {
  MenuPage::activate(previousPage, forward);
  m_goalIndex = -1, m_goalAnimating = 0;
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.showTitle("lng_my_goals_title");
  overlays.showOverlay(OverlayPageManager::kCurrency);
  overlays.showHelpButtons(kGoalsHelpButtons, 2);
  Player* lead = UiCommon::getLeadPlayer();
  // Done before the loop below, so the ids marked as seen and the licence checks belong to the
  // refreshed goals.
  if (UnlockSystem* unlocks = UnlockSystem::instance()) unlocks->refreshGoals(lead, false, false);
  PlayerProfile* profile = UiCommon::getLeadProfile();
  for (int32_t i = 0; i < kPills; ++i) {
    // the player has now seen the goal
    if (profile != nullptr)
      profile->unlocks.setItemNew(kUnlockGoals, static_cast<int32_t>(profile->unlocks.getGoalId(static_cast<uint32_t>(i))), false);
    if (UiControlGoalPill* goal = pill(i)) goal->goalSlot = i;
  }
  if (m_buyLicence != nullptr) m_buyLicence->setControl(dynamic_cast<UiControlButton*>(m_controls[kBuyLicence]));
  refreshBuyButton();
  // Only the first pill starts here; updateComingOn starts the rest from index 1.
  appear(kGoal0);
  bool licenceShort = false;
  for (uint32_t slot = 0; profile != nullptr && slot < ProfileUnlocks::kGoalSlots; ++slot)
    licenceShort = licenceShort || goalNeedsLicence(*profile, slot);
  if (licenceShort) KovaPromoBridge::showPlacement(kGoalsLicencePlacement);
}

void MP_MyGoals::transitionOff(int32_t nextPage, uint8_t forward) {
  MenuPage::transitionOff(nextPage, forward);
  // Towards the main menu the wipe hides the whole page, so no pill is sent away. updateGoingOff
  // makes the same distinction and then waits only for the wipe.
  if (nextPage == kGoalsMainMenu) OverlayPageManager::get().showScreenWipe(false);
  else leave(kGoal0);
}

void MP_MyGoals::deactivate(int32_t nextPage, uint8_t forward) {
  if (m_buyLicence != nullptr) m_buyLicence->setControl(nullptr), m_buyLicence->setShown(false);
  for (UiControl* control : m_controls)
    if (control != nullptr) control->setShown(0);
  OverlayPageManager::get().hideTitle();
  m_goalIndex = -1;
  MenuPage::deactivate(nextPage, forward);
}

void MP_MyGoals::preUpdate() {
  MenuPage::preUpdate();
  // A running tap animation blocks the help buttons and the licence button too, so the page cannot
  // be left from here halfway through it.
  if (getState() != kActive || m_goalAnimating != 0) return;
  const int32_t help = OverlayPageManager::get().getPressedHelpButton();
  if (help == 2) return postGoalsShop(0);
  if (help == 1) {
    (void)MenuPageHistory::instance().popPage(-1, 1);
    return;
  }
  if (m_buyLicence != nullptr && m_buyLicence->update() != -1) return postGoalsShop(9);
  for (int32_t i = 0; i < kPills; ++i) {
    UiControlGoalPill* goal = pill(i);
    if (goal == nullptr || !goal->updateSkip()) continue;
    // The first tapped pill wins and the rest are not looked at this frame, so m_goalIndex names a
    // single pill.
    m_goalAnimating = 1, m_goalIndex = i;
    return;
  }
}

void MP_MyGoals::updateComingOn(float dt) {
  const float stagger = GameValueFloat::readEntryNumber(m_stagger);
  // The times before and after the step form a window that each start time falls into once. With a
  // stagger of 0.2, pill 2 is due at 0.4 and starts on the step from 0.35 to 0.45; one long step
  // from 0.1 to 0.5 starts pills 1 and 2 together.
  const float before = getStateTime();
  addStateTime(dt);
  const float now = getStateTime();
  // each pill starts once, on the frame its time is passed
  for (int32_t i = 1; i < kPills; ++i)
    if (before <= stagger * float(i) && now > stagger * float(i)) appear(i);
  // A pill that has not started is not in kAppearing either, so without this test the page could
  // turn active before the last pill came on.
  if (now <= stagger * float(kPills - 1)) return;
  for (int32_t i = 0; i < kPills; ++i)
    if (pill(i) != nullptr && pill(i)->state == kAppearing) return;
  setState(kActive);
}

void MP_MyGoals::updateGoingOff(float dt) {
  if (getNextPage() == kGoalsMainMenu) {
    if (OverlayPageManager::get().isScreenWipeCovered()) onTransitionOffComplete();
    return;
  }
  const float stagger = GameValueFloat::readEntryNumber(m_stagger);
  const float before = getStateTime();
  addStateTime(dt);
  const float now = getStateTime();
  for (int32_t i = 1; i < kPills; ++i)
    if (before <= stagger * float(i) && now > stagger * float(i)) leave(i);
  // False until the last pill's start time has passed, so the page cannot finish while a pill
  // still waits for its turn.
  bool allGone = now > stagger * float(kPills - 1);
  for (int32_t i = 0; i < kPills; ++i) {
    UiControlGoalPill* goal = pill(i);
    if (goal == nullptr) continue;
    // a pill that could not start leaving (a package short of children) does not hold the page
    const bool started = i == 0 || now > stagger * float(i);
    // A pill before its turn, or one still in kLeaving, clears allGone; a finished one is hidden
    // at once.
    if (goal->state == kGone || (started && goal->state != kLeaving)) goal->setShown(0);
    else allGone = false;
  }
  if (allGone) onTransitionOffComplete();
}

void MP_MyGoals::update(float dt) {
  MenuPage::update(dt);
  if (getState() == kOn) return updateComingOn(dt);
  if (getState() == kOff) return updateGoingOff(dt);
  if (getState() != kActive || m_goalAnimating == 0) return;
  UiControlGoalPill* goal = m_goalIndex >= 0 ? pill(m_goalIndex) : nullptr;
  // Waits for the tapped pill to finish. If the pill cannot be found, the code goes on and clears
  // the flag, since input would otherwise stay blocked.
  if (goal != nullptr && goal->state != kTapFinished) return;
  if (goal != nullptr) goal->reset();
  // Worked out again before input reopens, because the tap may have changed which goals are
  // active.
  refreshBuyButton();
  m_goalAnimating = 0, m_goalIndex = -1;
}
