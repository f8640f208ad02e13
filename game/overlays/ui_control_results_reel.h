// UiControlResultsReel ("CRRR"): one prize reel of the results reels. A framed panel with a button
// and three perk rows (top, middle, bottom) over a strip of eight perks that scrolls downward;
// a spin runs at a set speed, slows, brings the prize in and stops with it in the middle row,
// then bounces the middle icon. The overlay owns the strip and reads the middle perk once idle.
#pragma once

#include "base/math/kt_matrix4.h"
#include "ui/controls/ui_badge_controls.h"

#include <cstdint>

class PerkDescription;

// The reel's motion values ("ui.op_results_reels.*"), in turns, seconds and turns per second.
struct ReelMotion {
  float speedSpin = 0.0f;
  float delayDampening = 0.0f;
  float speedDampening = 0.0f;
  float speedMin = 0.0f;
  float snapTolerance = 0.0f;
  float bounceTime = 0.0f;
  float bounceScale = 0.0f;
};

class UiControlResultsReel : public UiControlComposite<16> {
public:
  UI_BADGE_IDENTITY(UiControlResultsReel, "CRRR")
  enum Child : int32_t {
    kPanelFrame, kPanelShade, kPanelHighlight, kPanelOverlay, kButton, kNodeTopOff, kNodeTop, kNodeMid, kNodeBottom,
    kNodeBottomOff, kReelTop, kReelMid, kReelBottom, kPerkTop, kPerkMid, kPerkBottom
  };
  enum State : int32_t { kIdle, kSpinning, kStopping, kBouncing };
  static constexpr int32_t kStripLength = 8;

  explicit UiControlResultsReel(KtIUIServices* provider, uint32_t typeCode = kTypeCode);

  // The motion and drawing of one frame of dt seconds. The overlay steps its reels with its own
  // frame: a screen's nodes are updated only while its scene runs, and the reel must turn in
  // any scene the results are shown over.
  void step(float dt);
  void setShown(uint8_t shown) override;
  // Overlay L, frame L+1, button and perks L+3, shade L+6, highlight L+7 (modulo 256).
  void setDrawLayer(int32_t layer) override;
  // The frame style goes to "panel_frame".
  void setOverrideName(const char* name) override;

  // The strip (eight perks, the overlay's) with the entry shown last at the top, and the rows.
  void setStrip(PerkDescription* const* strip, int32_t index, uint32_t top, uint32_t middle, uint32_t bottom);
  // Starts a spin toward the prize (null: the strip alone decides); the strip, its index, the
  // position and the rows go on from where the last spin stopped.
  void startSpin(const PerkDescription* prize, const ReelMotion& motion);
  // The distance after which the next step brings the prize in: one step before the lowest
  // speed, so the prize rests in the middle row. Never negative; no slowing down counts as an
  // instant drop to the lowest speed.
  static float insertionDistance(const ReelMotion& motion);

  int32_t getState() const { return m_state; }
  bool isIdle() const { return m_state == kIdle; }
  uint32_t getTopPerk() const { return m_top; }
  uint32_t getMiddlePerk() const { return m_middle; }
  uint32_t getBottomPerk() const { return m_bottom; }
  int32_t getStripIndex() const { return m_stripIndex; }
  float getPosition() const { return m_position; }
  float getSpeed() const { return m_speed; }
  float getDistance() const { return m_distance; }
  float getInsertion() const { return m_insertion; }
  bool isPrizeInserted() const { return m_prizeInserted; }
  // Strip steps since the control was made (tests count them per frame).
  uint32_t getSteps() const { return m_steps; }

private:
  void spin(float dt);
  void shiftStrip();
  uint32_t prizeId() const;
  void draw();
  void placeCarriers();

  ReelMotion m_motion;
  int32_t m_state = kIdle;
  float m_timer = 0.0f;
  bool m_shifted = false;
  float m_position = 0.0f;
  float m_speed = 0.0f;
  float m_distance = 0.0f;
  PerkDescription* const* m_strip = nullptr;
  int32_t m_stripIndex = 0;
  uint32_t m_top = 0, m_middle = 0, m_bottom = 0;
  const PerkDescription* m_prize = nullptr;
  float m_insertion = 0.0f;
  bool m_prizeInserted = false;
  uint32_t m_steps = 0;
  KtMatrix4 m_carriers[3];  // the rows' placements, read by the carriers every frame
};
