// The debug dashboard stand-in: panels shown on a fixed period, cells written to the log.
#include "debug_dashboard.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"

DebugDashboard& DebugDashboard::get() {
  static DebugDashboard dashboard;
  return dashboard;
}

KtErrorCode DebugDashboard::addPanel(const char* id, const PanelCallback& callback, uint32_t flags) {
  KT_FAIL_IF(m_panelCount == kMaxPanels, KtErr::kNoRoom, "DebugDashboard: no room for panel %s", id);
  DebugDashboardPanel& panel = m_panels[m_panelCount++];
  (void)KtString::copyBounded(panel.id, id, sizeof(panel.id));
  panel.callback = callback;
  panel.flags = flags;
  panel.visible = true;
  return 0;
}

void DebugDashboard::removePanel(const char* id) {
  DebugDashboardPanel* panel = findPanel(id);
  if (panel == nullptr) return;
  for (DebugDashboardPanel* at = panel; at + 1 < m_panels + m_panelCount; ++at) *at = at[1];
  m_panels[--m_panelCount] = DebugDashboardPanel();
}

DebugDashboardPanel* DebugDashboard::findPanel(const char* id) {
  for (uint32_t i = 0; i < m_panelCount; ++i)
    if (KtString::compare(m_panels[i].id, id) == 0) return &m_panels[i];
  return nullptr;
}

void DebugDashboard::printCell(DebugDashboardPanel* panel, const char* text, int32_t row, float column) {
  if (panel == nullptr || !KtLog::frameTraces()) return;  // rows every second: only when asked for
  KtLog::outputArgs("DASHBOARD", "%s row %d col %.2f: %s\n", panel->id, row, static_cast<double>(column), text);
}

void DebugDashboard::update() {
  if (m_frame++ % kShowEveryFrames != 0) return;
  for (uint32_t i = 0; i < m_panelCount; ++i) {
    if (m_panels[i].visible && !m_panels[i].callback.isEmpty()) m_panels[i].callback(&m_panels[i]);
  }
}

void DebugDashboard::clear() {
  for (DebugDashboardPanel& panel : m_panels) panel = DebugDashboardPanel();
  m_panelCount = 0;
  m_frame = 0;
}
