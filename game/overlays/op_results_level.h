// op_results_level: the main results screen of a single-player race. The finish flag and the
// position, the event panel (stars, the boss duel or the practice note), the experience earned
// and its VIP bonus, then the player-level bar filling pip by pip with gem presents and the
// level-up ceremony, and an offer to skip to the next level for gems. Everything shown comes
// from the flow manager's race result; the screen spends gems only for a level skip.
#pragma once

#include "overlays/overlay_page.h"

#include "base/math/kt_vector4.h"
#include "ui/controls/ui_button_default.h"

#include <cstdint>

struct GameValueEntry;
struct UiRaceResult;

class OP_ResultsLevel : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  enum Child : int32_t {
    kScreenFade, kTextContinue, kFlagRootAnim, kFlagIconAnim, kFlagTextAnim, kFlagIcon, kFlagTextPosition,
    kFlagTextTitle, kPanelRootAnim, kPanelStarLeft, kPanelStarMid, kPanelStarRight, kPanelStarEx, /* left, mid, right */
    kPanelStarExAnim = kPanelStarEx + 3, kPanelStarExFlash = kPanelStarExAnim + 3, kPanelStarExAnim2 = kPanelStarExFlash + 3,
    kPanelStarExFlash2 = kPanelStarExAnim2 + 3, kPanelStarNode = kPanelStarExFlash2 + 3, kPanelBossImage = kPanelStarNode + 3,
    kPanelBossText, kPanelBossAnimResult, kPanelBossTextResult, kPanelPracticeText, kPanelXpTitle, kPanelXpValue,
    kPanelVipOn, kPanelVipOff, kPanelVipText, kCeremonyRootAnim, kCeremonyTextLevel, kCeremonyTextLevelDlc,
    kCeremonyTextCc, kCeremonyPanel, kCeremonyBackground, kCeremonyBackgroundDlc, kCeremonyNode, kLevelRootAnim,
    kLevelBarInner, kLevelBarHighlight, kLevelBarOuter, kLevelPipBase /* 1-6 */, kLevelPipStar = kLevelPipBase + 6,
    kLevelBarNodeEmpty = kLevelPipStar + 6, kLevelBarNodeFull, kLevelBar, kLevelBarStd, kLevelBarGlow, kNextRootAnim,
    kNextPanelRoot, kNextPanelTextLevel, kNextPanelTextLevelDlc, kNextPanelTextCc, kNextPanelImage, kNextPanelBackground,
    kNextPanelBackgroundDlc, kNextArrowOff /* 1-3 */, kNextArrowOn = kNextArrowOff + 3, kNextButton = kNextArrowOn + 3,
    kTutorialPointLevel, kTutorialPointSkip, kTutorialPointPip, kChildCount
  };
  enum SubState : uint32_t {
    kFlagOn, kTitleDelay, kFlagDown, kFlagUp, kPanelOn, kPanelSettle, kStarResult, kBossResult, kExperience, kVip,
    kBarUpdate, kBarFlash, kBarDelay, kLevelUp, kLevelDelay, kLevelTutorial, kLevelGems, kCeremonyOut, kLevelDown,
    kPipTutorial1, kPipTutorial2, kPip, kPipGems, kBarOff, kSkipOn, kSkipTutorial, kSkipDelay, kSocialPost, kOff, kDone,
    kSubStates
  };
  static constexpr uint8_t kSkipButtonId = 4;
  static constexpr uint32_t kSkipReason = 28;  // the currency report's level skip
  static constexpr int32_t kNoSkip = -1;
  // Seconds since 1970, the clock of the last level-up post.
  using Clock = int64_t (*)();

  OP_ResultsLevel(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void preUpdate() override;
  void update(float dt) override;

  // With runEntry the sub-state's entry actions run first; the timer and latch restart either way.
  void setSubState(uint32_t s, bool runEntry);
  // The event panel at its final look at once (a tap cuts it short).
  void skipPanel();
  // A social post when there is one to make, else the off transition.
  void finish();
  // The skip bought (the skip button pressed in the skip delay): gems spent, the level reached, the
  // ceremony; too few gems asks for them and stays.
  void buySkip();
  // The gems a skip from the race's level costs, or kNoSkip when the level table cannot price it.
  int32_t computeSkipPrice() const;
  void setClock(Clock clock) { m_clock = clock; }

  uint32_t getSubState() const { return m_subState; }
  uint32_t getDisplayedXp() const { return m_displayedXp; }
  uint32_t getBarEndXp() const { return m_barEnd; }
  uint32_t getPipAwarded() const { return m_pipAwarded; }
  int32_t getSkipPrice() const { return m_skipPrice; }
  bool isSkipBought() const { return m_skipBought != 0; }
  float getSegmentDuration() const { return m_segmentDuration; }
  const char* getCeremonyLevelText() const { return m_ceremonyLevelText; }
  const char* getCeremonyCcText() const { return m_ceremonyCcText; }
  const UiButtonDefault& getSkipButton() const { return m_skipButton; }

private:
  void step(float dt);
  void stepFlagAndPanel(float p);
  void stepStarResult(float p);
  void stepBar(float p);
  void stepCeremony(float dt, float p);
  void stepAwards(float p);
  void stepClosing(float p);
  void enterFlag();
  void enterPanel();
  void enterStar();
  void enterBarUpdate();
  void enterLevelDelay();
  void enterSkipOn();
  void enterFromTable(uint32_t s);
  void enterMore(uint32_t s);
  void barStart();
  void afterLevelDown();
  void afterPanelSettle();
  void tapped();
  void showHint(const char* key, int32_t point);
  void postEffect(const KtVector4& position, const char* text, const char* icon, int32_t mode);
  void postGemEffect(const KtVector4& position, int32_t gems);
  void nodePosition(int32_t child, KtVector4& out) const;
  void animatePipStar(float p);
  void stepNextPanel(float dt);
  void setBarGraphics();
  // The node covers the part from..to (0 the bar's start, 1 its end) of the bar.
  void placeAlongBar(int32_t child, float from, float to);
  void setStarIcons(uint32_t lit);
  bool startPost();
  float duration(uint32_t s) const;
  float progress(uint32_t s) const;
  float frameValue(int32_t which) const;
  bool effectsIdle() const;
  int32_t effectsSubState() const;
  uint32_t levelOf(uint32_t xp) const;
  void show(int32_t child, bool shown);
  void frame(int32_t child, float frame60);
  void alpha(int32_t child, float value);
  void text(int32_t child, const char* value, bool localise);
  void layer(int32_t child, int32_t value);

  UiControl* m_controls[kChildCount] = {};
  UiButtonDefault m_skipButton;
  const GameValueEntry* m_durations[kSubStates] = {};
  const GameValueEntry* m_frames[14] = {};
  const GameValueEntry* m_values[11] = {};
  Clock m_clock;
  uint32_t m_subState = kDone;
  float m_timer = 0.0f;
  uint8_t m_latch = 0;
  uint32_t m_starIndex = 0;
  uint8_t m_barStarted = 0;
  uint8_t m_emptySegment = 0;
  uint32_t m_barStart = 0, m_barEnd = 0, m_displayedXp = 0;
  float m_segmentDuration = 0.0f;
  uint32_t m_pipCount = 0, m_pipIndex = 0, m_pipAwarded = 0;
  float m_pulseAngle = 0.0f;
  uint8_t m_skipBought = 0;
  int32_t m_skipPrice = kNoSkip;
  float m_ccTimer = 0.0f;
  int32_t m_ccFrom = 0, m_ccTo = 0;
  uint32_t m_arrowIndex = 0;
  float m_arrowTimer = 0.0f;
  KtVector4 m_hintAnchor;
  char m_positionKey[64] = {};
  char m_xpText[16] = {};
  char m_vipText[64] = {};
  char m_ceremonyLevelText[32] = {};
  char m_ceremonyCcText[32] = {};
  char m_nextLevelText[32] = {};
  char m_nextCcText[32] = {};
  char m_rewardText[64] = {};
};
