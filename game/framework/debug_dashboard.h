// The process-wide debug dashboard as the framework uses it: named panels whose callbacks are
// handed the panel when it is shown. Until the game UI lands this stand-in shows every panel
// once every kShowEveryFrames frames and writes each printed cell to the log.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"

#include <cstdint>

struct DebugDashboardPanel {
  char id[16] = {};
  KtDelegate<void(DebugDashboardPanel*)> callback;
  uint32_t flags = 0;
  bool visible = true;
};

class DebugDashboard {
public:
  using PanelCallback = KtDelegate<void(DebugDashboardPanel*)>;
  static constexpr uint32_t kMaxPanels = 16;
  static constexpr uint32_t kShowEveryFrames = 60;

  // Created on first use.
  static DebugDashboard& get();

  // 28 when every panel slot is taken; an id is cut to 15 characters.
  [[nodiscard]] KtErrorCode addPanel(const char* id, const PanelCallback& callback, uint32_t flags);
  // A panel's owner removes it before the callback's object goes away.
  void removePanel(const char* id);
  DebugDashboardPanel* findPanel(const char* id);
  // Draws text at (row, column) of the panel; the stand-in logs it on the "DASHBOARD" channel.
  static void printCell(DebugDashboardPanel* panel, const char* text, int32_t row, float column);

  // Reads the panel settings from the game values (nothing to read in the stand-in).
  void activate() {}
  // Per frame: shows the visible panels on their frame.
  void update();
  // Forgets every panel and the frame count (tests).
  void clear();

private:
  DebugDashboardPanel m_panels[kMaxPanels];
  uint32_t m_panelCount = 0;
  uint32_t m_frame = 0;
};
