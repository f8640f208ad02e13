// The meeting record of a UI node and the elements that draw it, one per element id: the
// element of each resolution id, the node that claimed them, and the visibility and opacity
// the node pushes to them.
#pragma once

#include <cstdint>

class KtUIElementBase;
class KtUINodeBase;

class KtUIElementSet {
public:
  static constexpr uint32_t kSlots = 4;  // 0 generic, 1 up to 4:3, 2 up to 3:2, 3 wider
  static constexpr uint16_t kOpaque = 65535;

  explicit KtUIElementSet(uint32_t elementId) : m_elementId(elementId) {}

  // The slot's element; without it, with fallback, the generic one, else the current
  // display's; without fallback, null.
  KtUIElementBase* getElement(uint32_t resolutionId, bool fallback) const;
  // Stores the state and shows or hides every element held.
  void setVisible(bool visible);
  bool isVisible() const { return m_visible; }
  // Opacity as a fraction of 65535; elements multiply their draw alpha by it.
  void setAlpha(float fraction);
  uint16_t getAlpha() const { return m_alpha; }

  uint32_t getElementId() const { return m_elementId; }
  KtUINodeBase* getNode() const { return m_node; }
  // Elements placed plus node claims; wide enough for any number of users.
  uint32_t getUseCount() const { return m_useCount; }
  // The node lets go of the set it owned (a node that does not own it changes nothing).
  void forgetNode(const KtUINodeBase* node) {
    if (m_node == node) m_node = nullptr;
  }

private:
  friend class KtUISignalRouter;
  KtUIElementBase* m_elements[kSlots] = {};
  KtUINodeBase* m_node = nullptr;
  uint32_t m_elementId;
  uint32_t m_useCount = 0;
  uint16_t m_alpha = kOpaque;
  bool m_visible = true;
};
