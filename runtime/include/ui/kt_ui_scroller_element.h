// Elements that move their content at run time: the scroller slides a list's rows one step at a
// time, the stacker keeps its children flowing along one axis as they grow, shrink or hide.
#pragma once

#include "ui/kt_ui_element_base.h"

// The moving part of a scrolling list inside a fixed viewport box; its owner node sets the step
// and asks for steps, and each draw slides a fifth of the remaining way.
class KtUIScrollerElement final : public KtUIElementBase {
public:
  static constexpr uint32_t kTypeKey = 0x57546D10u;
  using KtUIElementBase::KtUIElementBase;
  const char* getClassName() const override { return "KtUIScrollerElement"; }
  uint32_t getTypeKey() const override { return kTypeKey; }
  // "scrollerType" ("h" horizontal, anything else vertical), "length" and "width", then the
  // base's load (its code is the answer); rest is the loaded translation.
  KtErrorCode load(const KtUIElementDescription& description) override;
  void draw(const KtUIDrawContext& context) override;
  // The viewport box (width by length, centred); children do not widen it.
  bool computeBounds(const KtMatrix4& parentMatrix, KtBox& box, int32_t mode) override;

  // Slides from rest to rest - step; answers 1.
  int32_t scrollForward();
  // Slides back to rest; answers 1.
  int32_t scrollBack();

  void setStep(const KtVector4& step) { m_step = step; }
  const KtVector4& getStep() const { return m_step; }
  const KtVector4& getAxis() const { return m_axis; }
  bool isForward() const { return m_forward != 0; }
  bool isMoving() const { return m_moving != 0; }
  const KtVector4& getRest() const { return m_rest; }
  const KtVector4& getTarget() const { return m_target; }
  // The translation the slide has reached.
  const KtVector4& getTranslation() const { return m_localMatrix.col[3]; }
  int32_t getStepCount() const { return m_stepCount; }
  float getLength() const { return m_length; }
  float getWidth() const { return m_width; }
  int32_t getScrollerType() const { return m_scrollerType; }

private:
  void slide();

  float m_length = 4.47f;
  float m_width = 7.47f;
  int32_t m_scrollerType = 0;
  uint8_t m_forward = 0;
  uint8_t m_moving = 0;
  uint8_t m_startPending = 0;
  KtVector4 m_start;
  KtVector4 m_rest;
  KtVector4 m_target;
  KtVector4 m_step;
  KtVector4 m_axis{0, 1, 0, 0};
  int32_t m_stepCount = 0;
};

// Keeps its children flowing along one axis: each child moves by the growth of the shown
// children before it and by the full size and gap of each hidden one; its box follows.
class KtUIStackerElement final : public KtUIElementBase {
public:
  static constexpr uint32_t kTypeKey = 0xBC77C957u;
  using KtUIElementBase::KtUIElementBase;
  const char* getClassName() const override { return "KtUIStackerElement"; }
  uint32_t getTypeKey() const override { return kTypeKey; }
  // The base's load (its code is the answer), "stackerType" by its first character and "gap".
  KtErrorCode load(const KtUIElementDescription& description) override;
  // The design box and size are final from here on.
  void onBoundsCaptured() override { m_designCaptured = 1; }
  void draw(const KtUIDrawContext& context) override;
  bool computeBounds(const KtMatrix4& parentMatrix, KtBox& box, int32_t mode) override;
  // The design box grown by total - design size on the stacking side.
  void getBounds(KtBox& out) const override;

  // Recomputes total from the shown children.
  void measure();
  // "b", "t", "l" or "n", "r", "i", "o"; anything else flows along +x.
  void setStackerType(const char* type);
  void setGap(float gap) { m_gap = gap; }
  int32_t getStackAxis() const { return m_stackAxis; }
  bool isReverse() const { return m_reverse != 0; }
  const KtVector4& getDirection() const { return m_direction; }
  const KtVector4& getTotal() const { return m_total; }

private:
  KtVector4 gapVector() const;
  // The child's extent through its local matrix of display 0.
  static KtVector4 placedExtent(const KtUIElementBase& child);
  // Total from the summed extents: the flow on the stacking axis, the design size on the others.
  KtVector4 flowTotal(const KtVector4& sum, bool anyShown) const;

  int32_t m_stackAxis = 0;
  int32_t m_reverse = 0;
  KtVector4 m_direction{1, 0, 0, 0};
  KtVector4 m_total;
  float m_gap = 0;
  uint8_t m_designCaptured = 0;
};
