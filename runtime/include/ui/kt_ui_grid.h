// The grid: a bound collection shown as cells in rows of numColumns. Menu input moves the
// marshal's index, focus follows it among the cells, and signals say what happened.
#pragma once

#include "ui/kt_ui_control.h"

class KtUIGridNode;

class KtUIGrid : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UIGD");
  explicit KtUIGrid(KtIUIServices* provider);
  const char* getClassName() const override { return "UIGrid"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  uint32_t getNavKind() const override { return 2; }
  // The control's, then "autoFocus", "funcAutoFocus", "swap_axes" and "numColumns"; a grid
  // without columns could not tell one from the next and fails with 22.
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  // Numbers the cells in child order.
  [[nodiscard]] KtErrorCode addChild(KtUINodeBase* child) override;
  KtErrorCode onLoaded() override;
  void shutdown() override;
  void update(const KtUIFrameRecord& frame) override;
  bool handleInput(const KtUIFrameRecord& frame) override;
  // Losing focus deactivates.
  void setFocused(bool on) override;
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override;

  // Focus onto the cell of the marshal's index and "activated"; nothing when active, unbound
  // or when that cell already has focus.
  virtual void activate();
  virtual void deactivate();
  virtual bool press();
  // Moves cell focus to the marshal's index; whether it moved.
  bool syncFocus();

  bool isActiveGrid() const { return m_active != 0; }
  int32_t getCurrent() const { return m_current; }
  uint32_t getNodeCount() const { return m_nodeCount; }
  uint32_t getNumColumns() const { return m_numColumns; }
  KtUIGridNode* getCell(uint32_t index) const;

private:
  // One of the four moves: back1, forward1, backRow, forwardRow.
  bool move(uint32_t kind, KtUIDataBinding& binding);
  bool stepForward(KtUIDataBinding& binding);
  void reset();
  void disableNode(const KtUIConnection& connection);
  KtUIGridNode* cell(uint32_t index) const;
  bool isValid(int32_t index) const { return index >= 0 && uint32_t(index) < m_nodeCount; }
  bool cellUsable(uint32_t index) const;
  // Focus from every cell onto cell index.
  void focusOnly(uint32_t index);

  uint32_t m_nodeCount = 0;
  int32_t m_current = -1;
  uint32_t m_numColumns = 0;
  KtUINodeBase** m_nodes = nullptr;  // the cells
  uint8_t m_active = 0;
  uint8_t m_autoFocus = 1;
  uint8_t m_funcAutoFocus = 0;
  uint8_t m_swapAxes = 0;
};

// A cell: shows item index of its grid's collection.
class KtUIGridNode : public KtUIControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UIGN");
  explicit KtUIGridNode(KtIUIServices* provider) : KtUIControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "UIGridNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  uint32_t getNavKind() const override { return 1; }
  // Its children read item index while they update; selected says whether it exists.
  void update(const KtUIFrameRecord& frame) override;
  bool getDebugText(char* buffer, uint32_t capacity, const char* detail) const override;

  int32_t getIndex() const { return m_index; }
  bool isSelected() const { return m_selected != 0; }

private:
  friend class KtUIGrid;
  int32_t m_index = -1;
  KtUINodeDataRef* m_gridRef = nullptr;
  uint8_t m_selected = 0;
};
