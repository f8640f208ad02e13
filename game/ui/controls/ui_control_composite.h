// A plain composite control: a fixed table of named children, each null until its package binds
// it. Showing and posing skip unbound children; an operation that needs some children checks
// them, and a package lacking one is logged once and leaves the control hidden.
#pragma once

#include "ui/controls/ui_control_children.h"

#include <cstdint>
#include <initializer_list>

template <int32_t N>
class UiControlComposite : public UiControl {
public:
  static constexpr int32_t kChildren = N;
  UiControlComposite(KtIUIServices* provider, uint32_t typeCode, const char* const* names)
      : UiControl(provider, typeCode), m_names(names) {}
  void registerChild(uint32_t id, UiControl* child) override {
    const int32_t slot = ui_children::slotOf(m_names, N, id);
    if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
  }
  // A trimmed control answers hidden, so its node is never drawn half made.
  uint8_t getShown() const override { return m_trimmed ? 0 : UiControl::getShown(); }
  UiControl* getChild(int32_t index) const { return index >= 0 && index < N ? m_children[index] : nullptr; }
  bool isTrimmed() const { return m_trimmed; }

protected:
  void showAll(bool shown) {
    for (UiControl* child : m_children) ui_children::show(child, shown);
  }
  void frameAll(float frame) {
    for (UiControl* child : m_children) ui_children::frame(child, frame);
  }
  // Whether every listed child is bound; the first time one is not, a line and the control hides.
  bool need(std::initializer_list<int32_t> slots) {
    for (int32_t slot : slots)
      if (m_children[slot] == nullptr) return trim(slot);
    return true;
  }
  // Without a line: for showing and layering, which pages may ask before the package is bound.
  bool complete() const {
    for (const UiControl* child : m_children)
      if (child == nullptr) return false;
    return true;
  }
  bool needAll() {
    for (int32_t slot = 0; slot < N; ++slot)
      if (m_children[slot] == nullptr) return trim(slot);
    return true;
  }
  const char* const* m_names;
  UiControl* m_children[N] = {};

private:
  bool trim(int32_t slot) {
    if (!m_trimmed) KtLog::warning("GAME", "%s: package lacks child \"%s\"; hidden\n", getClassName(), m_names[slot]);
    m_trimmed = true;
    showAll(false);
    return false;
  }
  bool m_trimmed = false;
};
