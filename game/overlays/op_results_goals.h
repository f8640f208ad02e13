// op_results_goals: the player's three goal pills after a race. The pills slide in, each plays the
// progress the race made on its goal, and achieved goals are swapped for new ones (the unlock
// system picks them) and revealed one after another. The overlay only sequences the pills.
#pragma once

#include "overlays/overlay_page.h"

#include "base/math/kt_vector4.h"

#include <cstdint>

struct GameValueEntry;
class UiControlGoalPill;

class OP_ResultsGoals : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  enum Child : int32_t { kTapToContinue, kContainer, kGoal0, kGoal1, kGoal2, kTutorialPoint, kChildCount };
  enum SubState : uint32_t { kEnter, kTutorial, kProgress, kNewGoals, kHold, kExit, kDone };
  static constexpr int32_t kPills = 3;
  static constexpr float kPillOutFrame = 10.0f, kPillInFrame = 35.0f;

  OP_ResultsGoals(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void preUpdate() override;
  void update(float dt) override;
  // The next pill's progress, or after the third the replacement of achieved goals (or the prompt).
  void nextPill();

  uint32_t getSubState() const { return m_subState; }
  int32_t getCurrentPill() const { return m_current; }
  bool isAchieved(int32_t pill) const { return m_achieved[pill] != 0; }

private:
  void setSubState(uint32_t s);
  void enterWithPrompt(uint32_t s);
  void step();
  void stepEnter();
  void stepProgress();
  void stepNewGoals();
  void startCurrentPill();
  void resetPills();
  UiControlGoalPill* pill(int32_t i) const;
  void show(int32_t child, bool shown);
  float value(const GameValueEntry* entry) const;

  UiControl* m_controls[kChildCount] = {};
  uint32_t m_subState = kDone;
  float m_timer = 0.0f;
  int32_t m_current = 0;
  uint8_t m_achieved[kPills] = {};
  uint8_t m_entered[kPills] = {};
  uint8_t m_revealDone[kPills] = {};  // a pill that could not start its reveal counts as revealed
  KtVector4 m_hintAnchor;
  const GameValueEntry* m_transition = nullptr;
  const GameValueEntry* m_stagger = nullptr;
  const GameValueEntry* m_newGoalStagger = nullptr;
  const GameValueEntry* m_hold = nullptr;
  const GameValueEntry* m_offTime = nullptr;
  const GameValueEntry* m_tapAlpha = nullptr;
};
