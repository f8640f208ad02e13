// The least of the button logic and of the controls a list runs: the button control its rows
// are, the marker nodes its rows rest on and the scroll bar. The button and control families
// that come later take their place.
#pragma once

#include "base/math/kt_vector4.h"
#include "ui/controls/ui_control_matrix.h"

#include <cstdint>

class UiControlButton;
class UiInput;
class UiList;

// The logic of one button, bound to at most one button control at a time.
class UiButton {
public:
  explicit UiButton(int32_t buttonId = -1) : m_buttonId(buttonId) {}
  virtual ~UiButton();
  UiButton(const UiButton&) = delete;
  UiButton& operator=(const UiButton&) = delete;

  // The button id when a tap ended on the shown, enabled button this frame, else -1.
  virtual int32_t poll(const UiInput& input);
  virtual void previousOption() {}
  virtual void nextOption() {}
  // Detaches from the control it had, then binds to control (null: none).
  void setControl(UiControlButton* control);
  UiControlButton* getControl() const { return m_control; }
  int32_t getButtonId() const { return m_buttonId; }
  bool isShown() const { return m_shown; }
  void setShown(bool shown) { m_shown = shown; }
  bool isEnabled() const { return m_enabled; }
  void setEnabled(bool enabled) { m_enabled = enabled; }
  // The label key handed to the control the button is bound to.
  void setLabel(const char* key, bool localise) { m_label = key, m_localiseLabel = localise; }
  const char* getLabel() const { return m_label; }
  // Packed desaturation, luminosity, blue overlay and 255; item buttons apply it to their images.
  virtual void setFadeColour(uint32_t) {}
  // The control that hit tests stand for; null: the bound control.
  virtual UiControl* getHitControl() const { return nullptr; }

private:
  UiControlButton* m_control = nullptr;
  const char* m_label = nullptr;
  int32_t m_buttonId;
  bool m_shown = true;
  bool m_enabled = true;
  bool m_localiseLabel = false;
};

class UiControlButton : public UiControlMatrix {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CBTB");
  explicit UiControlButton(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlMatrix(provider, typeCode) {}
  ~UiControlButton() override;
  const char* getClassName() const override { return "UiControlButton"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The control's record, then "buttonId" (a list's row index).
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  int32_t getButtonId() const { return m_buttonId; }
  void setButtonId(int32_t id) { m_buttonId = id; }
  // Binds the logic (null: none) and takes its shown state: a row without a button is hidden.
  void setButton(UiButton* button);
  UiButton* getButton() const { return m_button; }
  void setSelected(bool selected) { m_selected = selected; }
  bool isSelected() const { return m_selected; }

private:
  UiButton* m_button = nullptr;
  int32_t m_buttonId = 0;
  bool m_selected = false;
};

// A marker a list measures: a row's rest position, the ends of the rows or of the scroll track.
class UiControlButtonNode : public UiControlNode {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CBTN");
  enum Kind : int32_t { kNone = -1, kOn = 0, kTop = 1, kBottom = 2, kScrollerTop = 3, kScrollerBottom = 4 };
  explicit UiControlButtonNode(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlNode(provider, typeCode) {}
  const char* getClassName() const override { return "UiControlButtonNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The control's record, then "nodeTypeId" (a hashed kind), "nodeId", "listId", "updateForce".
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  int32_t getNodeKind() const { return m_kind; }
  void setNodeKind(int32_t kind) { m_kind = kind; }
  int32_t getNodeId() const { return m_nodeId; }
  void setNodeId(int32_t id) { m_nodeId = id; }
  uint32_t getListId() const override { return m_listId; }
  // The position on the 1280 x 720 reference screen in 0..1 (y down), measured once from
  // display 0's element and kept; false while there is nothing to measure.
  bool getScreenPosition(KtVector4& out);
  // The world matrix the position was measured from; false before the first measurement.
  bool getCachedMatrix(KtMatrix4& out) const;
  // Measures from this world matrix instead of the element's.
  void setCachedMatrix(const KtMatrix4& world);
  void setList(UiList* list) { m_list = list; }
  UiList* getList() const { return m_list; }

private:
  UiList* m_list = nullptr;
  KtMatrix4 m_world;
  KtVector4 m_position;
  int32_t m_kind = kNone;
  int32_t m_nodeId = 0;
  uint32_t m_listId = 0;
  uint32_t m_updateForce = 0;
  bool m_measured = false;
};

// A list's scroll bar: a nub of two caps and a middle piece that stretches.
class UiControlScroll : public UiControlMatrix {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CSBB");
  explicit UiControlScroll(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlMatrix(provider, typeCode) {}
  const char* getClassName() const override { return "UiControlScroll"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The whole nub at stretch 1, its middle piece, and the caps (the difference).
  float getNubLength() const { return m_nubLength; }
  float getNubMiddleLength() const { return m_nubMiddleLength; }
  float getNubCapsLength() const { return m_nubLength - m_nubMiddleLength; }
  void setNubLengths(float whole, float middle) { m_nubLength = whole, m_nubMiddleLength = middle; }
  // 0 or less hides the middle piece.
  void setNubStretch(float stretch) { m_nubStretch = stretch; }
  float getNubStretch() const { return m_nubStretch; }

private:
  float m_nubLength = 0.0f;
  float m_nubMiddleLength = 0.0f;
  float m_nubStretch = 1.0f;
};
