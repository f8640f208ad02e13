// mp_fe_buy_modifiers: the last page before a race. The player fills up to three play-assist
// slots from the list of six, pays the total in Stars and launches the event (or reports ready
// in a session). Every visit opens with the daily spinner, which may spin and pay a prize.
#pragma once

#include "base/time/kt_random.h"
#include "frontend/menu_page.h"
#include "progression/tables/daily_prize_table.h"

#include <cstdint>

class UiButtonDefault;
class UiButtonOverride;
class UiButtonPlayAssist;
class UiControlButtonPlayAssist;
class UiControlButtonPlayAssistList;
struct GameValueEntry;
struct UiPopupButtonAnswer;

class MP_BuyModifiers : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  static constexpr int32_t kSlots = 3;
  static constexpr int32_t kListRows = 6;
  static constexpr int32_t kButtons = 10;
  static constexpr int32_t kRaceButtonId = 9;
  static constexpr int32_t kIconCapacity = 64;
  // Within the active state: 1 to 5 belong to the spinner.
  enum SubState : int32_t {
    kChoosing = 0, kExpand = 1, kSpin = 2, kShowValue = 3, kValueToBar = 4, kToNormal = 5, kCurrencyHint = 6
  };
  enum Child : int32_t {
    kTimerText, kTransitionAnimSlots, kTransitionAnimInfo, kTransitionAnimCost, kSlotsAnim, kSlotButton0,
    kSlotButton1, kSlotButton2, kContainerAnim, kRandomHighlight, kRandomFrame, kShuffleAnim, kRandomIcon0,
    kRandomIcon1, kRandomIconHighlight0, kRandomIconHighlight1, kFlashAnim0, kFlashAnim1, kTextContainer, kTextAnim,
    kPrizeTextControl, kTextPosNormal, kTextPosEndIpad, kTextPosEndIphone, kFreeTopMatrix, kFreeBottomMatrix,
    kFreeTop, kFreeBottom, kFreeMiddle, kVipLocked, kListButton0, kListCost0 = kListButton0 + kListRows,
    kListHitbox0 = kListCost0 + kListRows, kSelectBonuses = kListHitbox0 + kListRows, kDescription, kTotalCostText,
    kTotalCostValue, kTotalCostValueOver, kRaceButton, kTutorialPointSlot1, kTutorialPointSlot2, kTutorialPointSlot3,
    kTutorialPointList, kTutorialPointRace, kChildren
  };
  enum Tweakable : int32_t {
    kSpinDuration, kNumberOfSpins, kHoldDuration, kExpandDuration, kShowValueTime, kPillTransitionTime,
    kPillStaggerTime, kToBarTime, kShrinkValueTime, kBounceSpeed, kToNormalTime, kEventsTillCoinMultiplier,
    kFirstSpinnerBonus, kEquipDuration, kUnequipDuration, kTweakables
  };

  MP_BuyModifiers(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);
  ~MP_BuyModifiers() override;

  void init() override;
  void shutdown() override;
  void onUiInit() override;
  void loadTweakables() override;
  void activate(int32_t fromPage, int32_t forward) override;
  void transitionOff(int32_t nextPage, uint8_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void preUpdate() override;
  void update(float dt) override;

  // The list icons and prices, the total and the slots again (the store calls it after a grant).
  void refreshAssists();
  // The first-assist tutorial asks for one assist: it is due, one is affordable, none is equipped.
  bool isFirstAssistTutorialDue() const;
  // The end of the entry animation: the first-assist hint, or the spinner at once.
  void onTransitionOnComplete();
  // The double-coins tutorial pop-up closed: prices and total again.
  void onTutorialPopupClosed(UiPopupButtonAnswer* answer);

  int32_t getSubState() const { return m_subState; }
  float getSubStateTime() const { return m_subStateTime; }
  bool isHintShown() const { return m_hintShown; }
  bool hasFreeSpin() const { return m_freeSpin; }
  int32_t getSpinnerRow() const { return m_spinnerRow; }
  int32_t getSelectedRow() const { return m_selectedRow; }
  const char* getSpinnerIconA() const { return m_spinnerIconA; }
  const char* getSpinnerIconB() const { return m_spinnerIconB; }
  const char* getTotalText() const { return m_totalText; }
  const char* getPrizeText() const { return m_prizeText; }
  UiButtonPlayAssist* getSlotButton(int32_t slot) const { return slot >= 0 && slot < kSlots ? m_slotButtons[slot] : nullptr; }
  UiButtonOverride* getListButton(int32_t row) const { return row >= 0 && row < kListRows ? m_listButtons[row] : nullptr; }
  UiButtonDefault* getRaceButton() const { return m_raceButton; }
  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }

private:
  // ----- assists and the race (mp_buy_modifiers.cpp) -----
  void refreshCostLabels();
  void refreshListEntry(int32_t row);
  void refreshListPrices();
  void refreshSlot(int32_t slot);
  void setListIcon(int32_t row, bool pressed);
  void hideHighlights(bool slots, bool list);
  void showSelectPrompt();
  bool handleSlotPresses();
  bool handleListPresses();
  void handleHelpButtons(int32_t help);
  void onRacePressed();
  void startRace();
  void checkCurrencyHint();
  // An offline "Challenge" event that can no longer be played.
  bool isChallengeUnplayable() const;
  void updateEntry(float dt);
  void updateExit(float dt);
  void dressSpinner();
  UiControlButtonPlayAssist* slotControl(int32_t slot) const;
  UiControlButtonPlayAssistList* listControl(int32_t row) const;
  float tweakable(Tweakable which) const;
  uint32_t stars() const;

  // ----- the daily spinner (mp_buy_modifiers_spinner.cpp) -----
  void startSpinner();
  void rollSpinnerIcons();
  void refreshSpinnerAvailability();
  void showLockedSpinner();
  void shuffleStep();
  void updateExpand(float dt);
  void updateSpin(float dt);
  void endSpin(int32_t prizeRow);
  void updateShowValue(float dt);
  void updateValueToBar(float dt);
  void updateToNormal(float dt);
  void finishSpinner();
  void updateBounce(float dt);
  void skipSpin();
  // The row the spin lands on: the profile's, or the tutorial's while the first assist is due.
  int32_t prizeRow();
  // A row other than each given one (-1 none): n >= 2 rows always have one, n = 3 for two.
  int32_t drawRowExcept(int32_t first, int32_t second);
  const char* spinnerIcon(int32_t row) const;
  int32_t spinnerRowCount() const;
  DailySpinnerTable& spinnerTable();
  void setSubState(int32_t subState) { m_subState = subState, m_subStateTime = 0.0f; }

  UiButtonPlayAssist* m_slotButtons[kSlots] = {};
  UiButtonOverride* m_listButtons[kListRows] = {};
  UiButtonDefault* m_raceButton = nullptr;
  UiControl* m_children[kChildren] = {};
  int32_t m_subState = kChoosing;
  float m_subStateTime = 0.0f;
  bool m_hintShown = false;
  bool m_freeSpin = false;
  bool m_forward = true;
  bool m_leaveToLoading = false;
  bool m_leaveToMainMenu = false;
  int32_t m_spinnerRow = -1;
  int32_t m_selectedRow = -1;
  float m_bounceAngle = 0.0f;
  float m_bounceScale = 1.0f;
  float m_offWait = 0.0f;
  float m_shuffleFrame = 0.0f;  // the shuffle animation's frame as last set
  char m_spinnerIconA[kIconCapacity + 1] = {};
  char m_spinnerIconB[kIconCapacity + 1] = {};
  char m_listIcons[kListRows][kIconCapacity] = {};
  char m_totalText[32] = {};
  char m_prizeText[16] = {};
  const GameValueEntry* m_values[kTweakables] = {};
  // The table the page asks while no unlock system runs (tools, tests): its own generator.
  DailySpinnerTable m_ownSpinner;
  KtRandom m_ownRandom;
};
