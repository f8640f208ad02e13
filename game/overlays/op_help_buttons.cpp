// op_help_buttons: the shown ids, their enabled states and the press of the frame.
#include "overlays/op_help_buttons.h"

OVERLAY_DEFINE_TYPE(OP_HelpButtons);

void OP_HelpButtons::setButtons(const int32_t* ids, int32_t count) {
  m_count = 0;
  for (int32_t i = 0; ids != nullptr && i < count && i < kMaxButtons; ++i) m_ids[m_count] = ids[i], m_enabled[m_count++] = true;
  m_pressed = m_pressPending = -1;
}

int32_t OP_HelpButtons::slotOf(int32_t id) const {
  for (int32_t i = 0; i < m_count; ++i)
    if (m_ids[i] == id) return i;
  return -1;
}

void OP_HelpButtons::setAllEnabled(bool enabled) {
  for (int32_t i = 0; i < m_count; ++i) m_enabled[i] = enabled;
}

void OP_HelpButtons::setEnabled(int32_t id, bool enabled) {
  const int32_t slot = slotOf(id);
  if (slot >= 0) m_enabled[slot] = enabled;
}

bool OP_HelpButtons::isEnabled(int32_t id) const {
  const int32_t slot = slotOf(id);
  return slot >= 0 && m_enabled[slot];
}

const KtVector4* OP_HelpButtons::getAnchor(int32_t id, int32_t node) const {
  const int32_t slot = slotOf(id);
  return &m_anchors[slot >= 0 ? slot : 0][node & 1];
}

void OP_HelpButtons::update(float dt) {
  OverlayPage::update(dt);
  // a press lasts one frame of the pages that follow the overlays
  m_pressed = getState() == kActive && isEnabled(m_pressPending) ? m_pressPending : -1;
  m_pressPending = -1;
}
