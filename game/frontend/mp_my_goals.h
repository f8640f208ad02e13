// "mp_my_goals": the player's three goals as pills that appear and leave one after another, a
// tap on a pill plays its animation (and holds the page's input until it ends), a licence
// purchase when a goal needs a higher licence, the shop and back through the help buttons.
#pragma once

#include "frontend/menu_page.h"

#include <cstdint>

struct GameValueEntry;
class UiButtonDefault;
class UiControlGoalPill;

class MP_MyGoals : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  static constexpr int32_t kPills = 3;
  enum Child : int32_t { kGoal0 = 0, kGoal1 = 1, kGoal2 = 2, kBuyLicence = 3, kChildren = 4 };
  // The pill states this page watches.
  static constexpr int32_t kTapFinished = 10, kAppearing = 12, kLeaving = 13, kGone = 14;

  MP_MyGoals(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);

  void init() override;
  void shutdown() override;
  void loadTweakables() override;
  void activate(int32_t previousPage, int32_t forward) override;
  void transitionOff(int32_t nextPage, uint8_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void preUpdate() override;
  void update(float dt) override;

  bool isGoalAnimating() const { return m_goalAnimating != 0; }
  int32_t getGoalIndex() const { return m_goalIndex; }
  UiButtonDefault* getBuyLicenceButton() const { return m_buyLicence; }

private:
  UiControlGoalPill* pill(int32_t i) const;
  void appear(int32_t i);
  void leave(int32_t i);
  void refreshBuyButton();
  void updateComingOn(float dt);
  void updateGoingOff(float dt);

  UiControl* m_controls[kChildren] = {};
  UiButtonDefault* m_buyLicence = nullptr;
  int32_t m_goalAnimating = 0;
  int32_t m_goalIndex = -1;
  const GameValueEntry* m_stagger = nullptr;
};
