// op_results_reels: the prize reels after a race. The spins the player holds are spent on the
// free, coins or gems reel; the reel stops on a perk, which is granted to the lead player, saved
// and shown on the perk card, and the player may spin again while spins remain. In a network game
// a time-out ends the choice. The first spins follow fixed tutorial rules.
#pragma once

#include "overlays/overlay_page.h"
#include "overlays/ui_control_results_reel.h"

#include "base/math/kt_vector4.h"
#include "ui/controls/ui_button_default.h"
#include "ui/framework/ui_requests.h"

#include <cstdint>

struct GameValueEntry;
class PerkDescription;

class OP_ResultsReels : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  enum Child : int32_t {
    kScreenFade, kReelsRoot, kTextTitle, kSpinAgainAnim, kSpinAgainText, kSpinAgainFrame, kSpinsRoot, kSpinsTitle,
    kSpinsValueAnim, kSpinsValue, kSpinsValueDuplicateAnim, kSpinsValueDuplicate, kReelFree, kReelCoins, kReelGems,
    kNodeSpins, kNodeFreeSpin, kChildCount
  };
  enum SubState : int32_t {
    kTransitionOn, kSpinIncrement, kUnused, kWaiting, kSpinning, kDelay, kShowingCard, kSpinAgainOn, kSpinAgainDelay,
    kSpinAgainOff, kShareWait, kTransitionOff, kDone, kSubStates
  };
  enum ReelKind : int32_t { kFree, kCoins, kGems, kReels };
  static constexpr int32_t kStrip = UiControlResultsReel::kStripLength;
  static constexpr int32_t kOpenedTrigger = 48;
  static constexpr int32_t kGrantedTrigger = 49;
  static constexpr uint32_t kSpinReason = 26;  // the currency report's reel spin
  // Draws of one strip entry or one prize before a repeat is let through.
  static constexpr int32_t kMaxRedraws = 64;

  OP_ResultsReels(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  void onUiInit() override;
  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void preUpdate() override;
  void update(float dt) override;

  void enterSubState(int32_t subState);
  // The prize of a spin of that reel (null when its class holds no perk).
  void choosePrize(int32_t kind);
  void fillStrips();
  // A perk of the class for entry count of the strip, different from the entries before it
  // while the class has enough perks.
  PerkDescription* drawStripPerk(int32_t perkClass, int32_t strip, int32_t count);
  // Class 0-3 by the four weights of the float-list value; 0 when nothing is chosen.
  int32_t pickPerkClass(const GameValueEntry* weighting);
  // The perk-limit pop-up's answer: the screen leaves.
  void leaveReels(UiPopupButtonAnswer* answer);
  // The price of a paid reel, -1 when its value is missing (the reel is then not offered).
  int32_t reelPrice(int32_t kind) const;

  int32_t getSubState() const { return m_subState; }
  int32_t getSpins() const { return m_spins; }
  int32_t getChosenReel() const { return m_chosenReel; }
  const PerkDescription* getPrize() const { return m_prize; }
  PerkDescription* getStripEntry(int32_t strip, int32_t i) const { return m_strips[strip][i]; }
  float getTimeOutLeft() const { return m_timeOutLeft; }
  float getTimeOutFraction() const { return m_timeOutFraction; }
  bool isHintShown() const { return m_hintShown; }
  UiButtonDefault& getButton(int32_t kind) { return m_buttons[kind]; }
  UiControlResultsReel* reel(int32_t kind) const;

private:
  void step(float dt);
  // The icons of the prize and of every strip perk, asked of the texture loader.
  void requestIcons() const;
  void stepTransitionOn(float t, bool done);
  void stepShowingCard();
  void afterCount();
  void counterStep();
  void startSpin();
  void win();
  void leave();
  void setupWaiting();
  bool takeReel(int32_t kind);
  bool spinGems();
  bool spinCoins();
  void spinFree();
  void gemOfferTaken();
  void dismissSpinsHint();
  void writeSpins();
  const PerkDescription* drawFromClass(int32_t perkClass, const PerkDescription* avoid);
  float duration(int32_t subState) const;
  float value(const GameValueEntry* entry) const;
  void show(int32_t child, bool shown);
  void frame(int32_t child, float seconds);
  void alpha(int32_t child, float value);
  void text(int32_t child, const char* value, bool localise);
  void hintAt(const char* key, int32_t node, int32_t style);

  UiControl* m_controls[kChildCount] = {};
  UiButtonDefault m_buttons[kReels];
  const GameValueEntry* m_durations[kSubStates] = {};
  const GameValueEntry* m_spinDecrement = nullptr;
  const GameValueEntry* m_frameRootStart = nullptr;
  const GameValueEntry* m_frameRootEnd = nullptr;
  const GameValueEntry* m_timeOut = nullptr;
  const GameValueEntry* m_motion[7] = {};
  const GameValueEntry* m_firstReels[kReels] = {};
  int32_t m_subState = kDone;
  float m_timer = 0.0f;
  bool m_hintShown = false;
  float m_timeOutLeft = 0.0f;
  float m_timeOutFraction = 0.0f;
  int32_t m_spins = 0;
  int32_t m_spinsTotal = 0;
  int32_t m_chosenReel = kFree;
  int32_t m_spinsLeft = 0;     // spins not yet spent, what the profile keeps
  bool m_keepSpins = false;    // set while the spins left are the player's to keep
  char m_spinsText[8] = {};
  char m_nextSpinsText[8] = {};
  char m_title[1024] = {};
  PerkDescription* m_strips[kReels][kStrip] = {};
  const PerkDescription* m_prize = nullptr;
  KtVector4 m_hintPoint;
};
