// The goal pill: one of the player's three goal slots with its filled-in text, progress bar, tick,
// lock and paid skip, animating the last race's progress, an achievement and the exchange of an
// old goal for a new one. Pages drive it through the operations below and read state and slot.
#pragma once

#include "ui/controls/ui_control_composite.h"

#include <cstdint>

class UiInput;
class UiProgressBar;

class UiControlGoalPill : public UiControlComposite<25> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CGLP");
  static constexpr int32_t kTextCapacity = 256;
  enum Child : int32_t {
    kEnterAnim, kOldOutro, kOldBackground, kPreviousText, kPreviousTextLocked, kProgressBar, kOldLock, kOldLicence,
    kOldTick, kOldSkipButton, kOldSkipBackground, kOldSkipText, kOldSkipCost, kNewIntro, kNewBackground, kNewText,
    kNewTextLocked, kNewProgressBar, kNewLock, kNewLicence, kNewTick, kNewSkipButton, kNewSkipBackground,
    kNewSkipText, kNewSkipCost
  };
  enum State : int32_t {
    kIdle, kReady, kProgressing, kNoProgress, kNoProgressIdle, kCompleteHeld, kAchieving, kAchievedIdle, kEmpty,
    kExchanging, kExchangedIdle, kHolding, kGoalIn, kGoalOut, kGoalOutIdle
  };
  // The placeholders a goal text may name, in the order of their values.
  enum Placeholder : int32_t { kValue, kPowerup, kCountry, kContinent, kDifficulty, kRaceMode, kDriver, kPlaceholders };

  explicit UiControlGoalPill(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  const char* getClassName() const override { return "UiControlGoalPill"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The two bars must be progress bars; any other control there counts as missing.
  void registerChild(uint32_t id, UiControl* child) override;
  // The first six children follow, the other nineteen hide.
  void setShown(uint8_t shown) override;
  // While shown: the pill's step, then the base's update.
  void update(const KtUIFrameRecord& frame) override;

  // Whether the skip button was released over an affordable skip this frame (the system's input).
  virtual bool updateSkip();
  bool updateSkip(const UiInput& input);
  // Fills the current (false) or incoming (true) set from the slot's goal.
  virtual void refreshGoal(bool incoming);
  void reset();
  void setReady();
  // Binds the pill to a goal slot: ready when the slot holds a goal, idle (nothing to show) otherwise.
  void setGoalIndex(int32_t slot);
  // From ready or holding, with a goal: the last race's progress starts animating.
  void startProgress();
  void setAchievedGlow();
  void setEnterFrame(float frame);
  void hold();
  void startNewGoalIntro();
  void startGoalIn();
  void startGoalOut();
  // One update of dt seconds (what update runs while shown).
  void step(float dt);

  // The "ui.goal_pill." and "ui.mp_goals." values, read when the UI starts (0 when missing).
  static void loadTweakables();

  const char* getGoalText(bool incoming) const { return m_goalText[incoming ? 1 : 0]; }
  const char* getSkipCostText(bool incoming) const { return m_skipCost[incoming ? 1 : 0]; }
  // The fill of the last goal text built, null for a placeholder it did not fill.
  const char* getPlaceholder(int32_t which) const {
    return which >= 0 && which < kPlaceholders ? m_placeholders[which] : nullptr;
  }

  // Read and written by the pages directly.
  int32_t state = kIdle;
  float timer = 0.0f;
  bool skipPressed = false;
  int32_t goalSlot = -1;

private:
  struct Goal;
  bool readGoal(Goal& goal) const;
  bool isLocked(const Goal& goal) const;
  bool skipOffered(const Goal& goal) const;
  void buildGoalText(const uint32_t words[4], char* out);
  UiProgressBar* bar(bool incoming) const { return m_bars[incoming ? 1 : 0]; }
  void setBar(bool incoming, float value);
  void poseTick(bool shown, float frame, float alpha);
  void hideIncoming();
  void stepExchange(float dt, const Goal& goal);
  void stepIdle(float dt, const Goal& goal);
  float stepProgress(float dt, const Goal& goal);
  void stepAchieving(float dt);
  // Pays and exchanges the goal, or asks for the Stars it lacks.
  bool releaseSkip();

  UiProgressBar* m_bars[2] = {};
  char m_goalText[2][kTextCapacity] = {};
  char m_skipCost[2][16] = {};
  char m_goalValue[16] = {};
  const char* m_placeholders[kPlaceholders] = {};
};
