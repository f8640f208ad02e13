// op_results: the first results screen of a network race or a daily challenge. The chequered flag
// brings the "finish" caption, then the finishing position (network race) or the challenge's
// verdict with the target and the player's times; an event race of neither kind ends on a trophy
// ceremony. Everything shown comes from the flow manager's race result; the screen grants nothing
// and ends by turning itself off.
#pragma once

#include "overlays/overlay_page.h"

#include <cstdint>

struct GameValueEntry;

class OP_Results : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  enum Child : int32_t {
    kTapToContinue, kFinishText, kPositionText, kWonText, kLostText, kFlagAnim, kFlagTextAnim, kStarsBox,
    kStarsText, kStarsCount, kTrophyAnim, kTrophyOverride, kTrophyTextAnim, kTrophyText, kTrophyRays,
    kTrophyStarBurst, kTrophyStarRadial, kTimeTargetAnim, kTimeTargetTitle, kTimeTargetBody, kTimeCurrentAnim,
    kTimeCurrentTitle, kTimeCurrentBody, kChildCount
  };
  enum SubState : uint32_t {
    kFlagIn, kFlagRest, kCaptionIn, kPosition, kPositionRest, kFlagOut, kTrophyIn, kTrophyRest, kTrophyOut, kDone
  };

  OP_Results(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void preUpdate() override;
  void update(float dt) override;

  // Runs the entry actions of s (none above kDone), then enters it with the timer at 0.
  virtual void setSubState(uint32_t s);
  // The timer over duration, within 0..1 (1 once the timer is past a duration of 0).
  virtual float getSubStateProgress(float duration) const;

  uint32_t getSubState() const { return m_subState; }
  const char* getPositionText() const { return m_positionText; }
  const char* getTargetTimeText() const { return m_targetTime; }
  const char* getPlayerTimeText() const { return m_playerTime; }

private:
  void step(float dt);
  void stepFlagOut();
  void stepTrophyRest();
  void enterStart();
  void enterTrophy();
  void show(int32_t child, bool shown);
  void frame(int32_t child, float frame60);
  void alpha(int32_t child, float value);
  void text(int32_t child, const char* key, bool localise);
  bool dailyChallenge() const;

  UiControl* m_controls[kChildCount] = {};
  uint32_t m_subState = kDone;
  float m_timer = 0.0f;
  uint8_t m_raysShown = 0;
  uint8_t m_captionOut = 0;  // the caption's own leave in the flag-out step has finished
  char m_positionText[16] = {};
  char m_targetTime[16] = {};
  char m_playerTime[16] = {};
  const GameValueEntry* m_pauseAtEnd = nullptr;
  const GameValueEntry* m_trophyTextTime = nullptr;
  const GameValueEntry* m_tapAlpha = nullptr;
  const GameValueEntry* m_dailyFlagDelay = nullptr;
};
