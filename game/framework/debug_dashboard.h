// The developer overlay of text panels: game code registers a panel under a short id with a draw
// callback; the game values (collection "debug_dashboard" of type "PanelProperties", one instance
// per panel id) place it, colour it and give it a trigger that shows or hides it. Drawing goes
// through debug-draw entry points that draw nothing here: the layout runs, and with per-frame
// traces the printed text goes to the log. A panel without a trigger is laid out only one frame in
// kLogEveryFrames, for the log.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"
#include "base/math/kt_vector4.h"
#include "gamevalues/game_value_collection.h"

#include <cstdint>

class DebugDashboard;
struct GameValueEntry;

struct DebugDashboardPanel {
  DebugDashboard* owner = nullptr;
  char id[16] = {};
  // The instance's settings; null while the dashboard is not enabled or the instance is missing.
  const GameValueEntry* toggleVisible = nullptr;
  const GameValueEntry* panelHeader = nullptr;
  const GameValueEntry* textColour = nullptr;
  const GameValueEntry* backgroundColour = nullptr;
  const GameValueEntry* xPosition = nullptr;
  const GameValueEntry* yPosition = nullptr;
  const GameValueEntry* columnWidth = nullptr;
  const GameValueEntry* backgroundWidth = nullptr;
  const GameValueEntry* backgroundHeight = nullptr;
  const GameValueEntry* backgroundBorder = nullptr;
  KtDelegate<void(DebugDashboardPanel*)> callback;
  // Without a bound trigger the panel is shown (its text reaches only the per-frame log); a bound
  // trigger hides it until fired.
  bool visible = true;
  int32_t userValue = 0;
  int32_t widestLine = 0;  // characters of the longest line printed this frame
  int32_t lineCount = 0;   // lines printed this frame
  KtVector4 cursor{0.0f, 0.0f, 0.0f, 0.0f};  // x, y: the print position (0 to 1, y downwards)
};

class DebugDashboard {
public:
  using PanelCallback = KtDelegate<void(DebugDashboardPanel*)>;
  static constexpr uint32_t kMaxPanels = 16;
  static constexpr uint32_t kLogEveryFrames = 60;
  static constexpr const char* kNoCallback = "A callback for this panel has not been set.";

  // Created on first use.
  static DebugDashboard& get();

  // An id already registered keeps its first panel (0); 28 when every panel slot is taken; an id
  // is cut to 15 characters.
  [[nodiscard]] KtErrorCode addPanel(const char* id, const PanelCallback& callback, int32_t userValue);
  // A panel's owner removes it before the callback's object goes away.
  void removePanel(const char* id);
  DebugDashboardPanel* findPanel(const char* id);
  // Inside a callback: the next line (the cursor moves down a line).
  static void printLine(DebugDashboardPanel* panel, const char* text);
  // Inside a callback: text at (row, column) of a table below the cursor; the cursor stays.
  static void printCell(DebugDashboardPanel* panel, const char* text, int32_t row, float column);

  // Binds the panels' and the global settings once the game values are loaded.
  void activate() { loadTweakables(); }
  void loadTweakables();
  bool isEnabled() const { return m_properties.isValid(); }
  // Per frame: each panel's trigger, then the visible panels' layout and callbacks.
  void update();
  // Forgets every panel, the settings and the frame count (tests).
  void clear();

private:
  void bindPanel(DebugDashboardPanel& panel);
  void drawPanel(DebugDashboardPanel& panel);
  float lineHeight() const;

  DebugDashboardPanel m_panels[kMaxPanels];
  uint32_t m_panelCount = 0;
  // The view on "debug_dashboard" / "PanelProperties": the dashboard is enabled when it is valid.
  GameValueCollection m_properties = GameValueCollection::initInvalid(nullptr);
  const GameValueEntry* m_charWidth = nullptr;
  const GameValueEntry* m_charHeight = nullptr;
  const GameValueEntry* m_xOffset = nullptr;
  const GameValueEntry* m_xOffsetMod = nullptr;
  const GameValueEntry* m_yOffset = nullptr;
  const GameValueEntry* m_yOffsetMod = nullptr;
  uint32_t m_frame = 0;
};
