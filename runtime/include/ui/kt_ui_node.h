// The node and element bases as their factories see them: objects destroyed through a virtual
// destructor that does not free, their memory handed back to the factory of their type.
#pragma once

#include <cstdint>

// A node of a built layout; its type names the factory that destroys it.
class KtUINode {
public:
  explicit KtUINode(uint32_t nodeType) : m_type(nodeType) {}
  virtual ~KtUINode() = default;
  void detach() { m_attached = false; }
  bool isAttached() const { return m_attached; }
  uint32_t getNodeType() const { return m_type; }

private:
  uint32_t m_type;
  bool m_attached = true;
};

class KtUIElementSet;

// A visual element; its type id names the factory that destroys it. It meets its node through
// the element set of its element id, in the slot of its resolution id.
class KtUIElementBase {
public:
  virtual ~KtUIElementBase() = default;
  // Shown state and display mask, as the node pushes them through the set.
  virtual void setShown(bool shown) { m_shown = shown; }
  virtual void setDisplayMask(uint32_t mask) { m_displayMask = mask; }
  bool isShown() const { return m_shown; }
  uint32_t getDisplayMask() const { return m_displayMask; }
  // 0 generic, 1 up to 4:3, 2 up to 3:2, 3 wider.
  uint32_t getResolutionId() const { return m_resolutionId; }
  void setResolutionId(uint32_t id) { m_resolutionId = id & 3; }
  KtUIElementSet* getElementSet() const { return m_elementSet; }
  void setElementSet(KtUIElementSet* set) { m_elementSet = set; }

private:
  KtUIElementSet* m_elementSet = nullptr;
  uint32_t m_displayMask = 0xFFFFFFFFu;
  uint32_t m_resolutionId = 0;
  bool m_shown = true;
};
