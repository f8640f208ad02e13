// The controls that place their node by a matrix, and the node control that reports where its
// node is on each display: the bases of the button, scroll and list-marker controls.
#pragma once

#include "base/math/kt_vector4.h"
#include "ui/framework/ui_control.h"

// Aligned as the matrices they carry; every class below them is as well.
class alignas(16) UiControlMatrix : public UiControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CMTB");
  explicit UiControlMatrix(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  const char* getClassName() const override { return "UiControlMatrix"; }
  uint32_t getTypeCode() const override { return kTypeCode; }

  void setMatrix(const KtMatrix4& matrix) override { m_matrix = matrix; }
  // Never null: a named override always receives the transform (identity until set).
  const KtMatrix4* getMatrix() const override { return &m_matrix; }
  // Clearing drops the second transform; the last matrix given stays stored.
  void clearOverrideMatrix() override { m_hasOverrideMatrix = false; }
  void setOverrideMatrix(const KtMatrix4& matrix) override { m_overrideMatrix = matrix, m_hasOverrideMatrix = true; }
  const KtMatrix4* getOverrideMatrix() const override { return m_hasOverrideMatrix ? &m_overrideMatrix : nullptr; }
  // The name is not copied: callers pass texts that outlive the control.
  void setOverrideName(const char* name) override { m_overrideName = name; }
  const char* getOverrideName() const override { return m_overrideName; }
  // Kept, then handed to the element set.
  void setAlpha(float alpha) override {
    m_alpha = alpha;
    UiControl::setAlpha(alpha);
  }
  float getAlpha() const { return m_alpha; }

private:
  const char* m_overrideName = nullptr;
  bool m_hasOverrideMatrix = false;
  KtMatrix4 m_matrix;
  KtMatrix4 m_overrideMatrix;
  float m_alpha = 1.0f;
};

// Where its node is on the device screen (display 0) and the external one (display 1): world
// and layout matrices on request, and the screen position (0..1, y down) every active frame.
class alignas(16) UiControlNode : public UiControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CNDB");
  static constexpr int32_t kDisplays = 2;
  explicit UiControlNode(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  const char* getClassName() const override { return "UiControlNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The base's update, then the positions while the owning page is active.
  void update(const KtUIFrameRecord& frame) override;

  // Identity without the display's element; display outside 0-1: display 0's.
  const KtMatrix4* getNodeWorldMatrix(int32_t display) override;
  const KtMatrix4* getNodeLayoutMatrix(int32_t display) override;
  // refresh: measured again first (when the display and its element are there).
  const KtVector4* getNodeScreenPosition(int32_t display, bool refresh) override;

private:
  void measure(int32_t display);
  static int32_t clampDisplay(int32_t display) { return display == 1 ? 1 : 0; }

  KtMatrix4 m_world[kDisplays];
  KtMatrix4 m_layout[kDisplays];
  KtVector4 m_position[kDisplays];
};
