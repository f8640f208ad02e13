// The node base as its factory sees it, and the element base beside it: objects destroyed
// through a virtual destructor that does not free, their memory handed back to their factory.
#pragma once

#include "ui/kt_ui_element_base.h"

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

