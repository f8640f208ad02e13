// op_effects: the celebration of a win: a star burst at a point of the screen, or a prize
// presentation (glow, sparkles, the prize icon, a perk card or the driver-level badge, title and
// item texts) that holds until a tap or a delay, then fades. "UiMessageTriggerEffect" starts one,
// "UiMessageCancelEffect" stops it; the results screens poll its sub-state, progress and alpha.
#pragma once

#include "framework/message_system.h"
#include "overlays/overlay_page.h"
#include "ui/kt_shared_string.h"

#include <cstdint>

struct GameValueEntry;

class OP_Effects : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr int32_t kControls = 15;
  enum Control : int32_t {
    kScreenFade, kBurstRoot, kBurstIconAnim, kBurstIcon, kBurstPerk, kBurstLevel, kBurstStars, kBurstStarsSmall,
    kBurstRadial, kBurstSparkles, kContinueText, kAwardTitleAnim, kAwardTitleText, kAwardItemAnim, kAwardItemText
  };
  enum SubState : int32_t { kNone, kBurst, kPrizeOn, kPrizeShown, kPrizeOff, kHold };
  OP_Effects(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  // Takes the request's fields (its texts copied: the poster may free them) and turns on; an
  // effect already turning on or shown takes the new fields without restarting.
  void onTriggerEffect(MessageRecord* record);
  void onCancelEffect(MessageRecord* record);
  // Pausing hides "continue_text" (remembering it), resuming restores it; while paused the
  // timers and the tap test stand still.
  void setPaused(bool paused);
  bool isPaused() const { return m_paused != 0; }
  virtual bool isActive() const { return getState() != kIdle; }
  virtual int32_t getSubState() const { return m_subState; }
  virtual float getProgress() const { return m_progress; }
  virtual float getAlpha() const { return m_alpha; }
  // Sets sub-state n up, then starts it from time 0.
  void setSubState(int32_t n);

  float getPositionX() const { return m_position[0]; }
  int32_t getColourPreset() const { return m_colourPreset; }
  const char* getTitleText() const { return m_titleText.c_str(); }
  const char* getItemText() const { return m_itemText.c_str(); }
  const char* getCcText() const { return m_ccText; }
  const char* getLevelText() const { return m_levelText; }

  void init() override;
  void shutdown() override;
  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void preUpdate() override;
  void update(float dt) override;

private:
  UiControl* stars() const { return m_controls[(m_flags & (1u << 2)) != 0 ? kBurstStarsSmall : kBurstStars]; }
  // control's layer L + offset (wrapping at 256) unless the request's layer is 255.
  void layerAbove(int32_t control, int32_t offset) const;
  void setUpPrizeOn();
  void setUpPrizeShown();
  void setLevelTexts(int32_t levelShown, int32_t ccLevel, int32_t frameLevel);
  void stepPrizeShown();
  void stepPrizeOff();
  // Off, and back to sub-state 0.
  void finish();
  float tweakable(const GameValueEntry* entry) const;

  MessageDelegate m_triggerDelegate;
  MessageDelegate m_cancelDelegate;
  uint8_t m_paused = 0;
  uint8_t m_savedContinue = 0;
  int32_t m_subState = kNone;
  float m_time = 0.0f;
  float m_progress = 0.0f;
  float m_alpha = 0.0f;
  float m_speed = 1.0f;
  uint32_t m_drawLayer = 255;
  float m_scale = 1.0f;
  float m_position[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int32_t m_mode = 0;
  int32_t m_colourPreset = 0;
  uint32_t m_flags = 0;
  int32_t m_perkId = 0;
  int32_t m_levelFrom = 0;
  int32_t m_levelTo = 0;
  KtSharedString m_titleText;
  KtSharedString m_itemText;
  KtSharedString m_iconOverrideName;
  KtSharedString m_iconParameters[3];
  char m_levelText[32] = {};
  char m_ccText[32] = {};
  UiControl* m_controls[kControls] = {};
  const GameValueEntry* m_prizeTransitionOn = nullptr;
  const GameValueEntry* m_prizeDelay = nullptr;
  const GameValueEntry* m_ccTransitionLength = nullptr;
  const GameValueEntry* m_prizeTextOn = nullptr;
  const GameValueEntry* m_prizeTransitionOff = nullptr;
};
