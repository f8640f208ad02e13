// The control base and the engine's input nodes. Controls react to menu actions only in their
// input pass and say what happened by emitting signals: the button, the key listener, the
// toggle and the slider; the entry and the notification only carry a name for their users.
#pragma once

#include "base/text/kt_interned_name.h"
#include "ui/kt_ui_data_binding.h"
#include "ui/kt_ui_node_base.h"

#include <cstdint>

struct KtUIMenuAction;

constexpr uint32_t ktUITypeCode(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}

// Highlights when focused and passes highlight changes to its children; otherwise the node base.
class KtUIControl : public KtUINodeBase {
public:
  KtUIControl(KtIUIServices* provider, uint32_t typeCode);
  const char* getClassName() const override = 0;
  uint32_t getTypeCode() const override = 0;

protected:
  // A byte option of the record; unchanged when the key is missing.
  static void readOption(const KtUINodeRecord& record, const char* key, uint8_t& out);
  // Whether a collection activates by itself: funcAutoFocus while the stage navigates,
  // autoFocus otherwise.
  static bool selectsItself(const KtUIFrameRecord& frame, uint8_t autoFocus, uint8_t funcAutoFocus);
  // Flags of a menu action this frame (none without an action set).
  static uint8_t actionFlags(const KtUIFrameRecord& frame, uint32_t action);
  // The children of typeCode in child order, in a table of count from the UI pool; null (12
  // reported) and count 0 when the pool refuses.
  KtUINodeBase** collectChildren(uint32_t typeCode, uint32_t& count);
  void releaseChildren(KtUINodeBase**& table);
  // " name value" after the debug line a base wrote.
  static void appendDebugValue(char* buffer, uint32_t capacity, const char* name, uint32_t value);
  // "released" or "held" for "Menu Select" this frame; whether one was emitted.
  bool emitSelectRelease(const KtUIFrameRecord& frame);
};

class KtUIButton : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UIBT");
  explicit KtUIButton(KtIUIServices* provider) : KtUIControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "UIButton"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  uint32_t getNavKind() const override { return 1; }
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  void update(const KtUIFrameRecord& frame) override;
  // "Menu Select" (or "Menu Select Not Start" without useStartButton) while focused.
  bool handleInput(const KtUIFrameRecord& frame) override;
  // The pin "press" presses with data 0.
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override;
  // "pressed" / "released" with the action's input bits in each connection's "data".
  virtual bool onPressed(uint32_t data);
  virtual bool onReleased(uint32_t data);
  bool isPressedLatched() const { return m_pressedLatch != 0; }

private:
  uint8_t m_pressedLatch = 0;
  uint8_t m_useStartButton = 1;
};

class KtUIEntry : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UIEN");
  explicit KtUIEntry(KtIUIServices* provider) : KtUIControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "UIEntry"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  bool canFocus() const override { return false; }
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  const char* getTriggerName() const { return m_triggerName; }

private:
  char m_triggerName[32] = {};
};

// Turns one named menu action into signals, focused or not.
class KtUIKeyListener : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UIKL");
  explicit KtUIKeyListener(KtIUIServices* provider) : KtUIControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "UIKeyListener"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  bool canFocus() const override { return false; }
  // 87 (the loader drops the node) when "action_name" is missing, empty or names no action.
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  bool handleInput(const KtUIFrameRecord& frame) override;
  const KtInternedName& getActionName() const { return m_actionName; }

private:
  KtInternedName m_actionName;
  uint8_t m_press = 1;
  uint8_t m_hold = 0;
  uint8_t m_release = 0;
  uint8_t m_repeat = 0;
  uint8_t m_doubleClick = 0;
};

// Steps its own bound value: 0 left/right while focused, 1 page left/right at any time,
// 2 select while focused.
class KtUIToggle : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UITG");
  explicit KtUIToggle(KtIUIServices* provider) : KtUIControl(provider, kTypeCode) {}
  ~KtUIToggle() override;
  const char* getClassName() const override { return "UIToggle"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  uint32_t getNavKind() const override { return 1; }
  // Fails with the lookup's code without a "property" record.
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  bool handleInput(const KtUIFrameRecord& frame) override;
  void shutdown() override;
  // After a step, with the toggle's own reference.
  virtual void onToggled(KtUINodeDataRef& reference);
  const KtUINodeDataRef& getToggleRef() const { return m_ref; }

private:
  void releaseRef();

  KtUINodeDataRef m_ref;
  uint32_t m_toggleType = 0;
};

// Shows one of (or up to) its children as the value of the bound slider value.
class KtUISlider : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UISL");
  explicit KtUISlider(KtIUIServices* provider) : KtUIControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "UISlider"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  uint32_t getNavKind() const override { return m_hOrientation != 0 ? 1 : 2; }
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  KtErrorCode onLoaded() override;
  void update(const KtUIFrameRecord& frame) override;
  bool handleInput(const KtUIFrameRecord& frame) override;
  uint32_t getValue() const { return m_value; }
  // Segments, with the zero step when there is one.
  uint32_t getStepCount() const { return getChildCount() + (m_zeroNode != 0 ? 1 : 0); }

private:
  void showSegments();
  bool step(bool up);

  uint32_t m_value = 0;
  uint8_t m_hOrientation = 1;
  uint8_t m_cumulative = 0;
  uint8_t m_zeroNode = 0;
};

// On the pin "notify", calls the UI system's handlers of its name with the connection's "data".
class KtUINotification : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UINT");
  explicit KtUINotification(KtIUIServices* provider) : KtUIControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "UINotification"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  bool canFocus() const override { return false; }
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override;
  const char* getNotifyName() const { return m_notifyName; }

private:
  char m_notifyName[32] = {};
};
