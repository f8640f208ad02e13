// The button logic pages own (UiButton) and the button control a package places (UiControlButton),
// with the list's marker nodes and scroll bar. The button turns the UI input's touch into presses
// and hands its shown state, layer and text to the control it is bound to.
#pragma once

#include "base/core/kt_object_type_info.h"
#include "base/math/kt_vector4.h"
#include "ui/controls/ui_control_matrix.h"

#include <cstdint>

class UiControlButton;
class UiInput;
class UiList;
class UiPage;

// The logic of one button, bound to at most one button control at a time. Made and owned by
// page code; polled once a frame on the UI thread.
class UiButton {
  KT_DECLARE_ROOT_TYPE()

public:
  static constexpr uint8_t kKeepLayer = 255;

  UiButton(UiPage* ownerPage, uint8_t id, const char* textKey = nullptr, bool localise = false);
  // A button without an owner page (lists' own rows, tests): automation never scripts it.
  explicit UiButton(int32_t id = -1) : UiButton(nullptr, static_cast<uint8_t>(id)) {}
  // Unbinds, so a control never keeps a freed button.
  virtual ~UiButton();
  UiButton(const UiButton&) = delete;
  UiButton& operator=(const UiButton&) = delete;

  virtual void stepBack() {}
  virtual void stepForward() {}
  // The id when the button fires this frame (a release over it, or an automation step), else -1.
  // Without arguments the UI system's input is read.
  virtual int32_t update(const UiInput& input);
  int32_t update();
  // The id on every frame the button is held down over it, else -1; no automation here.
  virtual int32_t updateHeld(const UiInput& input);
  int32_t updateHeld();
  UiPage* getOwnerPage() const { return m_ownerPage; }
  // Releases the control it had (when that control still names this button), then binds control.
  virtual void setControl(UiControlButton* control);
  UiControlButton* getControl() const { return m_control; }
  // What a release reports.
  virtual int32_t onPressed() { return m_id; }
  virtual void setStyle(int32_t) {}
  virtual int32_t getStyle() const { return 0; }
  // Stored, then forwarded to the bound control.
  virtual void setShown(bool shown);
  bool getShown() const { return m_shown; }
  bool isShown() const { return m_shown; }
  // A disabled button plays the denied cue instead of reporting its id.
  virtual void setEnabled(bool enabled) { m_enabled = enabled; }
  bool isEnabled() const { return m_enabled; }
  virtual void setExtra(int32_t) {}
  virtual int32_t getExtra() const { return 0; }
  // 255 leaves the control's package layer alone.
  virtual void setDrawLayer(uint8_t layer);
  uint8_t getDrawLayer() const { return m_drawLayer; }
  // The key is not copied: it outlives the button.
  virtual void setText(const char* key, bool localise);
  const char* getTextKey() const { return m_textKey; }
  bool isTextLocalised() const { return m_localise; }
  virtual void setOverrideName(const char*) {}
  virtual const char* getOverrideName() const { return nullptr; }
  virtual void setColour(const uint32_t*) {}
  virtual const uint32_t* getColour() const { return nullptr; }
  virtual void setTextureFrame(float) {}
  virtual float getTextureFrame() const { return -1.0f; }
  // The control hit tests use instead of the bound one; null: the bound control.
  virtual void setHitControl(UiControl* control) { m_hitControl = control; }
  virtual UiControl* getHitControl() const { return m_hitControl; }
  virtual void setOption(int32_t) {}
  virtual const char* getCurrentOption() const { return nullptr; }
  virtual void setUserValue(int32_t) {}
  virtual int32_t getUserValue() const { return 0; }
  virtual void setAnimationFrame(float) {}
  // Forwarded only: the base keeps no alpha.
  virtual void setAlpha(float alpha);
  // Packed desaturation, luminosity, blue overlay and 255; item buttons apply it to their images.
  virtual void setFadeColour(uint32_t) {}

  int32_t getButtonId() const { return m_id; }
  bool isPressed() const { return m_pressed; }

private:
  // The touch this frame over the hit node: 0 none or missed, else its phase; moved: a pan whose
  // moved point left the node.
  int32_t touchOver(const UiInput& input, bool& movedOff) const;
  void select(bool selected);

  UiPage* m_ownerPage;
  UiControlButton* m_control = nullptr;
  UiControl* m_hitControl = nullptr;
  uint8_t m_id;
  bool m_shown = true;
  bool m_enabled = true;
  bool m_pressed = false;
  uint8_t m_drawLayer = kKeepLayer;
  const char* m_textKey;
  bool m_localise;
};

class UiControlButton : public UiControlMatrix {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CBTB");
  explicit UiControlButton(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlMatrix(provider, typeCode) {}
  ~UiControlButton() override;
  const char* getClassName() const override { return "UiControlButton"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The control's record, then "buttonId" and "listId" where the record has them.
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  uint32_t getListId() const override { return m_listId; }
  int32_t getButtonId() const { return m_buttonId; }
  void setButtonId(int32_t id) { m_buttonId = id; }
  void setListId(uint32_t id) { m_listId = id; }
  // Called by UiButton::setControl only: keeps the button and takes its shown state, layer and
  // text. Variants copy their own properties after these.
  virtual void setButton(UiButton* button);
  UiButton* getButton() const { return m_button; }
  // The pressed look; variants draw it, the base only remembers it (lists read it).
  virtual void setSelected(bool selected) { m_selected = selected; }
  bool isSelected() const { return m_selected; }
  // The list that filed the control as a row: the control leaves it when it goes.
  void setList(UiList* list) { m_list = list; }
  UiList* getList() const { return m_list; }

private:
  int32_t m_buttonId = 0;
  uint32_t m_listId = 0;
  UiButton* m_button = nullptr;
  UiList* m_list = nullptr;
  bool m_selected = false;
};

// A marker a list measures: a row's rest position, the ends of the rows or of the scroll track.
class UiControlButtonNode : public UiControlNode {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CBTN");
  enum Kind : int32_t { kNone = -1, kOn = 0, kTop = 1, kBottom = 2, kScrollerTop = 3, kScrollerBottom = 4 };
  explicit UiControlButtonNode(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlNode(provider, typeCode) {}
  // Leaves its list, as the list control does.
  ~UiControlButtonNode() override;
  const char* getClassName() const override { return "UiControlButtonNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The control's record, then "nodeTypeId" (a hashed kind), "nodeId", "listId", "updateForce".
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  // The node's update, then the cached position: dropped while the owner list is not laid out,
  // measured when there is none (every frame with "updateForce"), kept without an element.
  void update(const KtUIFrameRecord& frame) override;
  int32_t getNodeKind() const { return m_kind; }
  void setNodeKind(int32_t kind) { m_kind = kind; }
  int32_t getNodeId() const { return m_nodeId; }
  void setNodeId(int32_t id) { m_nodeId = id; }
  uint32_t getListId() const override { return m_listId; }
  // The screen position (0..1, y down) where the UI camera draws the marker, measured once from
  // display 0's element and kept; false while there is nothing to measure.
  bool getScreenPosition(KtVector4& out);
  // The world matrix the position was measured from; false before the first measurement.
  bool getCachedMatrix(KtMatrix4& out) const;
  // Measures from this world matrix instead of the element's.
  void setCachedMatrix(const KtMatrix4& world);
  void setList(UiList* list) { m_list = list; }
  UiList* getList() const { return m_list; }
  bool isUpdateForced() const { return m_updateForce; }

private:
  // The position from display 0's element; false (the cache as it was) without one.
  bool measure();
  UiList* m_list = nullptr;
  KtMatrix4 m_world;
  KtVector4 m_position;
  int32_t m_kind = kNone;
  int32_t m_nodeId = 0;
  uint32_t m_listId = 0;
  bool m_updateForce = false;
  bool m_measured = false;
};

// A list's scroll bar: a nub of two caps and a middle piece that stretches, matched to its list
// by "listId" and placed along the track by the list through its own matrix.
class UiControlScroll : public UiControlMatrix {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CSBB");
  static constexpr int32_t kChildren = 6;
  enum Child : int32_t { kNubLeft, kNubMiddle, kNubRight, kNullNubLeft, kNullNubRight, kNullScrollerRight };
  explicit UiControlScroll(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlMatrix(provider, typeCode) {}
  const char* getClassName() const override { return "UiControlScroll"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The control's attributes, then "listId" and "vertical" (each kept when absent).
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  void registerChild(uint32_t id, UiControl* child) override;
  uint32_t getListId() const override { return m_listId; }
  bool isVertical() const { return m_vertical; }
  void setShown(uint8_t shown) override;
  void setDrawLayer(int32_t layer) override;
  // 0 or less hides the middle and puts the right cap on the left one; otherwise the middle
  // scales by size along x and the right cap follows its end.
  void setNubSize(float size);
  float getNubSize() const { return m_nubSize; }
  // Distances of the markers' default elements (0 for a missing marker).
  float getNubSpan() const;
  float getScrollerLength() const;
  float getTrackLength() const { return getScrollerLength() - getNubSpan(); }
  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }

  // The list's own measure of the nub: the whole nub at stretch 1, its middle piece, the caps.
  float getNubLength() const { return m_nubLength; }
  float getNubMiddleLength() const { return m_nubMiddleLength; }
  float getNubCapsLength() const { return m_nubLength - m_nubMiddleLength; }
  void setNubLengths(float whole, float middle) { m_nubLength = whole, m_nubMiddleLength = middle; }
  // The list's stretch: kept, and shown as the nub size once the nub pieces are there.
  void setNubStretch(float stretch);
  float getNubStretch() const { return m_nubStretch; }

private:
  float m_nubSize = 0.0f;
  uint32_t m_listId = 0;
  bool m_vertical = false;
  bool m_reported = false;
  UiControl* m_children[kChildren] = {};
  float m_nubLength = 0.0f;
  float m_nubMiddleLength = 0.0f;
  float m_nubStretch = 1.0f;
};
