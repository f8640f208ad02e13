// The list: a bound collection shown as a fixed set of rows. Menu input moves the marshal's
// index, focus follows it among the rows, the scroller element slides, and signals say what
// happened. A scroll-only list never focuses rows and only scrolls.
#pragma once

#include "ui/kt_ui_control.h"

class KtUIScrollerElement;

class KtUIList : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UILT");
  explicit KtUIList(KtIUIServices* provider);
  ~KtUIList() override;
  const char* getClassName() const override { return "UIList"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  uint32_t getNavKind() const override { return 2; }
  KtUINodeBase* asList() override { return this; }
  // The control's, the options and "row_type"; without "property" the list is left out (87).
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  // Numbers the rows (children of the row type) in child order.
  [[nodiscard]] KtErrorCode addChild(KtUINodeBase* child) override;
  KtErrorCode onLoaded() override;
  void shutdown() override;
  // "scroll_data_changed" when the marshal's item data moved since the last update.
  void update(const KtUIFrameRecord& frame) override;
  bool handleInput(const KtUIFrameRecord& frame) override;
  void setFocused(bool on) override;
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override;

  virtual void activate();
  virtual void deactivate();
  virtual bool press();
  // One scroll step up or down: slides the scroller, steps the marshal and, with moveFocus,
  // moves row focus to the new index.
  void scroll(bool up, bool moveFocus);
  // Re-reads the marshal's index and moves row focus to it; activity stays.
  void reset();

  bool isActiveList() const { return m_active != 0; }
  uint32_t getRowCount() const { return m_rowCount; }
  uint32_t getCurrentRow() const { return m_currentRow; }
  KtUIDataBinding* getListBinding() const { return m_ownRef.binding; }
  KtUINodeBase* getRow(uint32_t index) const { return index < m_rowCount && m_rows != nullptr ? m_rows[index] : nullptr; }
  // The first scroller among the children of element 0, with its step set from rows 0 and 1.
  KtUIScrollerElement* findScroller();

private:
  bool scrollOnlyStep(bool up, KtUIScrollerElement* scroller, uint32_t n);
  void followIndex(bool moveFocus);
  void releaseOwnRef();

  uint32_t m_rowCount = 0;
  uint32_t m_currentRow = 0;
  void* m_lastData = reinterpret_cast<void*>(~uintptr_t(0));
  int32_t m_lastExtra = -1;
  uint32_t m_rowType = ktUITypeCode("UILR");
  KtUINodeBase** m_rows = nullptr;
  KtUINodeDataRef m_ownRef;
  uint8_t m_active = 0;
  uint8_t m_autoFocus = 1;
  uint8_t m_funcAutoFocus = 0;
  uint8_t m_scrollOnly = 0;
  uint8_t m_focusOnActivate = 1;
};

// A row: shows item rowIndex of its list's collection.
class KtUIListRow : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UILR");
  explicit KtUIListRow(KtIUIServices* provider) : KtUIControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "UIListRow"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  uint32_t getNavKind() const override { return 1; }
  // Its children read item rowIndex while they update; a row without an item is emptied.
  void update(const KtUIFrameRecord& frame) override;
  bool getDebugText(char* buffer, uint32_t capacity, const char* detail) const override;

  int32_t getRowIndex() const { return m_rowIndex; }
  bool hasItem() const { return m_hasItem != 0; }

private:
  friend class KtUIList;
  int32_t m_rowIndex = -1;
  KtUINodeDataRef* m_listRef = nullptr;
  uint8_t m_hasItem = 0;
};
