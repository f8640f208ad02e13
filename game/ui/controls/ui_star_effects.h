// The celebration effects of the results and reward screens: a burst of seven stars and a single
// radial star that pages pose, and light rays with twinkling sparkles that run while shown.
#pragma once

#include "ui/controls/ui_badge_controls.h"

#include <cstdint>

// The colour animation's frame (at 60 a second) of colour index 0-9; -1 for any other.
float uiStarColourFrame(int32_t index);

class UiControlVfxStarBurst : public UiControlComposite<14> {
public:
  UI_BADGE_IDENTITY(UiControlVfxStarBurst, "CVSB")
  static constexpr int32_t kStars = 7;
  explicit UiControlVfxStarBurst(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // Kept, so the control's own element plays it too; the seven star animations take it.
  void setAnimationFrame(float frame) override;
  float getAnimationFrame() const override { return m_frame; }
  void setShown(uint8_t shown) override;
  void setDrawLayer(int32_t layer) override;
  // An index above 9 changes nothing.
  virtual void setColourIndex(int32_t index);
  // "ui.base.ui_vfx.starBurstDuration", the time pages run a burst over (0 when missing).
  static float getDuration();

private:
  float m_frame = 0.0f;
};

class UiControlVfxStarRadial : public UiControlComposite<3> {
public:
  UI_BADGE_IDENTITY(UiControlVfxStarRadial, "CVSR")
  enum Child : int32_t { kAnim, kColour, kHighlight };
  explicit UiControlVfxStarRadial(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setAnimationFrame(float frame) override;
  float getAnimationFrame() const override { return m_frame; }
  void setShown(uint8_t shown) override;
  void setDrawLayer(int32_t layer) override;
  virtual void setColourIndex(int32_t index);

private:
  float m_frame = 0.0f;
};

class UiControlVfxRaysSparkles : public UiControlComposite<30> {
public:
  UI_BADGE_IDENTITY(UiControlVfxRaysSparkles, "CVRS")
  static constexpr int32_t kRays = 10, kSparkles = 10;
  enum Child : int32_t { kRay1Anim, kRay2Anim, kFirstRay = 0, kFirstScale = 10, kFirstAlpha = 20 };
  explicit UiControlVfxRaysSparkles(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // The base's update, then the rays and sparkles for the frame's time while shown.
  void update(const KtUIFrameRecord& frame) override;
  // Shown after hidden: both rays from frame 0, every sparkle gone, all timers cleared.
  void setShown(uint8_t shown) override;
  void setDrawLayer(int32_t layer) override;
  virtual void setRaysShown(bool shown);
  // One step of dt seconds.
  void step(float dt);
  // The threshold of the next spawn, drawn between min and max (the UI's generator by default).
  using Draw = float (*)(float min, float max);
  void setDraw(Draw draw) { m_draw = draw; }
  // The rays' and sparkles' times from the game values.
  static void loadTweakables();

private:
  void clearSparkles();

  float m_rayTimer1 = 0.0f;
  float m_rayTimer2 = 0.0f;
  float m_sparkleTimers[kSparkles] = {};
  float m_sinceSparkle = 0.0f;
  Draw m_draw;
};
