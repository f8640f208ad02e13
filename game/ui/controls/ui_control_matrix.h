// The controls that place their node by a matrix, and the bare node control: they keep the
// matrix, override matrix, override name and alpha their users hand them.
#pragma once

#include "ui/framework/ui_control.h"

// Aligned as the matrices they carry; every class below them is as well.
class alignas(16) UiControlMatrix : public UiControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CMTB");
  explicit UiControlMatrix(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  const char* getClassName() const override { return "UiControlMatrix"; }
  uint32_t getTypeCode() const override { return kTypeCode; }

  void setMatrix(const KtMatrix4& matrix) override { m_matrix = matrix; }
  const KtMatrix4* getMatrix() const override { return &m_matrix; }
  void clearOverrideMatrix() override { m_overrideMatrix = KtMatrix4(); }
  void setOverrideMatrix(const KtMatrix4& matrix) override { m_overrideMatrix = matrix; }
  const KtMatrix4* getOverrideMatrix() const override { return &m_overrideMatrix; }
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
  KtMatrix4 m_matrix;
  KtMatrix4 m_overrideMatrix;
  const char* m_overrideName = nullptr;
  float m_alpha = 1.0f;
};

class alignas(16) UiControlNode : public UiControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CNDB");
  explicit UiControlNode(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  const char* getClassName() const override { return "UiControlNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
};
