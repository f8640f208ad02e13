// Elements that govern how their children draw: the mask clips them to a screen rectangle,
// the scaler stretches one of them (the scalee) round the box of the others.
#pragma once

#include "ui/kt_ui_element_base.h"

// Clips its children to its first geometry item's screen rectangle, or to a custom one,
// intersected with the nearest enclosing mask's. Draws no geometry of its own.
class KtUIMaskElement final : public KtUIElementBase {
public:
  static constexpr uint32_t kTypeKey = 0x0F4E9016u;
  using KtUIElementBase::KtUIElementBase;
  const char* getClassName() const override { return "KtUIMaskElement"; }
  uint32_t getTypeKey() const override { return kTypeKey; }
  // The base's load (its failure is 5), then "eMaskSettings.useCustomClipMask" and
  // "eMaskSettings.customClipMask" (" %f , %f , %f , %f "; unreadable text keeps the full screen).
  KtErrorCode load(const KtUIElementDescription& description) override;
  void draw(const KtUIDrawContext& context) override;

  // (min x, min y, max x, max y), normalised, y downward.
  void setCustomClip(bool use, const float (&rect)[4]);
  bool isClipActive(uint32_t display) const { return m_clipActive[display & 1] != 0; }
  void getClip(uint32_t display, float (&rect)[4]) const;

private:
  bool clipRectangle(uint32_t display, float (&rect)[4]) const;

  uint8_t m_useCustomClip = 0;
  float m_customClip[4] = {0, 0, 1, 1};
  uint8_t m_clipActive[2] = {};
  float m_clip[2][4] = {};
};

// Stretches its scalee (the child marked "eScalee", else the second child) to the box of its
// other shown children plus margins, on the axes chosen. Draws no geometry of its own.
class KtUIScalerElement final : public KtUIElementBase {
public:
  static constexpr uint32_t kTypeKey = 0x2B4C4544u;
  using KtUIElementBase::KtUIElementBase;
  const char* getClassName() const override { return "KtUIScalerElement"; }
  uint32_t getTypeKey() const override { return kTypeKey; }
  bool isScalerElement() const override { return true; }
  // The base's load (its answer), then the six margins and the three axis flags.
  KtErrorCode load(const KtUIElementDescription& description) override;
  // The base's first (layouts, element set, visibility, the children's own), then the scalee.
  KtErrorCode onLoaded() override;
  void draw(const KtUIDrawContext& context) override;
  bool computeBounds(const KtMatrix4& parentMatrix, KtBox& box, int32_t mode) override;
  // The design box grown by the current stretch.
  void getBounds(KtBox& out) const override;

  void setMargins(float left, float right, float top, float bottom, float in = 0, float out = 0);
  void setAxes(bool x, bool y, bool z) { m_scale[0] = x, m_scale[1] = y, m_scale[2] = z; }
  KtUIElementBase* getScalee() const { return m_scalee; }
  const KtMatrix4& getScaleMatrix() const { return m_scaleMatrix; }

private:
  void chooseScalee();

  float m_margins[6] = {};  // left, right, top, bottom, in, out
  bool m_scale[3] = {};
  KtMatrix4 m_scaleMatrix;
  KtUIElementBase* m_scalee = nullptr;
};
