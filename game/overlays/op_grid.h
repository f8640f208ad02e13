// op_grid: the card that opens every race: the title, the track's country flag and one pill per
// racer at its starting place with the driver's head and engine rating, the player's own pill
// marked by an animated arrow. It slides in, holds until a tap, "Menu Select" or its delay, and
// slides out; the race stays in its entry state and the HUD holds its intro until it is idle.
#pragma once

#include "overlays/overlay_page.h"
#include "ui/controls/ui_badge_controls.h"
#include "ui/kt_shared_string.h"

#include <cstdint>

struct GameValueEntry;
struct RaceEntrantSlot;

// One grid slot ("CGDD"): the rating texts, the driver's head, the pill, the marker and the
// player's arrow with its animation.
class UiControlGridDriver : public UiControlComposite<7> {
public:
  UI_BADGE_IDENTITY(UiControlGridDriver, "CGDD")
  enum Child : int32_t { kTextCc, kTextCcOver, kDriver, kPill, kMarker, kAnim, kArrow };
  explicit UiControlGridDriver(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // Shown: the head, pill and marker; the texts and the arrow follow their own operations.
  // Hidden: every child.
  void setShown(uint8_t shown) override;
  // The pill, marker and head on the layer, the arrow and texts one above (wrapping at 256).
  void setDrawLayer(int32_t layer) override;
  // The rating on "text_cc", or on "text_cc_over" for a racer rated above the player.
  virtual void setCcText(const char* text, bool over);
  virtual void setDriverImage(const char* silhouette, const char* folder, const char* image);
  // "anim" and "arrow" shown with the flag; "anim" reads its frame from frameSource.
  virtual void setPlayerMarker(bool shown, const float* frameSource);
};

class OP_Grid : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr int32_t kControls = 28;
  static constexpr int32_t kTexts = 12;
  static constexpr int32_t kStdSlots = 8, kShortSlots = 4;
  enum Control : int32_t {
    kTextContinue, kGridAnim,
    kStdRoot, kStdHeader, kStdFlag, kStdPanel, kStdInner, kStdBg, kStdStart,
    kShortRoot, kShortHeader, kShortFlag, kShortPanel, kShortInner, kShortBg, kShortStart,
    kStdPos1, kShortPos1 = kStdPos1 + kStdSlots
  };
  OP_Grid(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  void onUiInit() override;
  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void preUpdate() override;
  void update(float dt) override;
  // Cue 261 as the card leaves, then the base.
  void transitionOff(int32_t nextPage, uint8_t parameter) override;

  float getArrowPhase() const { return m_arrowPhase; }
  const char* getCcText(int32_t slot) const { return slot >= 0 && slot < kTexts ? m_ccTexts[slot].c_str() : ""; }
  // The "player.displayCc" index of a computer driver's skill: the truncation of 29 d, with d
  // the skill clamped to 0..1.
  static int32_t skillLevel(float skill);

private:
  // Whether the card holds still (the in-game tutorial page is up).
  static bool isHeld();
  // "op_grid: state N" on each change, for the program's log.
  void logState() const;
  void buildLayout(int32_t first, int32_t last, int32_t flag, const char* flagName, bool hasTrack);
  void fillSlot(int32_t slot, RaceEntrantSlot& racer, bool shortLayout, int32_t count, int32_t playerRating);
  float tweakable(const GameValueEntry* entry) const;

  float m_arrowPhase = 0.0f;
  KtSharedString m_ccTexts[kTexts];
  UiControl* m_controls[kControls] = {};
  const GameValueEntry* m_transitionLength = nullptr;
  const GameValueEntry* m_delayLength = nullptr;
  const GameValueEntry* m_arrowAnimSpeed = nullptr;
};
