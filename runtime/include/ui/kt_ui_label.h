// The label nodes: a package string id localised (and optionally rewritten by a binding), texts a
// binding produces every frame (with a ticker variant), and a binding's text as a draw-override
// id. The label also stands in for node types this program does not have.
#pragma once

#include "ui/kt_shared_string.h"
#include "ui/kt_ui_control.h"

class KtUILabel : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UILB");
  explicit KtUILabel(KtIUIServices* provider) : KtUIControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "UILabel"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  bool canFocus() const override { return false; }
  // "stringId" (text) and "localiseString"; a label without a string id shows nothing, as the
  // stand-in for unknown node types has none.
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  void update(const KtUIFrameRecord& frame) override;
  bool getText(KtSharedString& out) const override;
  // Forgets the text: the next update resolves it again (a language change).
  void refreshText() override;
  // Localised (or "<id>" when the localiser has none), else the id itself; a bound label runs
  // its marshal over the fresh text each time.
  void resolveText();
  const char* getStringId() const { return m_stringId; }
  bool isLocalised() const { return m_localise; }

private:
  char m_stringId[128] = {};
  bool m_localise = true;
  KtSharedString m_text;
  const char* m_resolvedText = nullptr;  // the localiser's text m_text was last set from
};

class KtUIDynamicLabel : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UIDL");
  explicit KtUIDynamicLabel(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : KtUIControl(provider, typeCode) {}
  const char* getClassName() const override { return "UIDynamicLabel"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  bool canFocus() const override { return false; }
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  // While shown and bound, the binding's text.
  void update(const KtUIFrameRecord& frame) override;
  // The localised value when localisation is on and the localiser knows it, else the value.
  bool getText(KtSharedString& out) const override;
  void clearContent() override;
  void refreshText() override;

protected:
  KtSharedString m_value;
  bool m_localise = false;
};

class KtUIScrollingDynamicLabel final : public KtUIDynamicLabel {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("USDL");
  explicit KtUIScrollingDynamicLabel(KtIUIServices* provider) : KtUIDynamicLabel(provider, kTypeCode) {}
  const char* getClassName() const override { return "KtUIScrollingDynamicLabel"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  // "enabled" starts the ticker of a text element 0, "disabled" stops it.
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override;

private:
  float m_scrollSpeed = 0;
};

class KtUIDynamicOverride final : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UIDO");
  explicit KtUIDynamicOverride(KtIUIServices* provider) : KtUIControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "KtUIDynamicOverride"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  bool canFocus() const override { return false; }
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  void update(const KtUIFrameRecord& frame) override;
  // djb2 of the value (5381 when empty); always true.
  bool getOverrideId(uint32_t& id) const override;
  void clearContent() override;

private:
  KtSharedString m_value;
};
