// A node that names a text; it also stands in for node types this program does not have.
#pragma once

#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_control.h"

class KtUILabel : public KtUINodeBase {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UILB");
  explicit KtUILabel(KtIUIServices* provider) : KtUINodeBase(provider, kTypeCode) {}
  const char* getClassName() const override { return "KtUILabel"; }
  // A label shows text; a tap on it goes to the control around it.
  bool canFocus() const override { return false; }
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  uint32_t getStringId() const { return m_stringId; }
  bool isLocalised() const { return m_localise; }

private:
  uint32_t m_stringId = 0;
  bool m_localise = true;
};
