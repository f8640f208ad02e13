// The debug dashboard: panels, their settings from the game values, the trigger that shows or
// hides each, and the layout of their lines.
#include "debug_dashboard.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_database.h"

#include <cstring>

namespace {
// Keeps a fixed array of panels and, on each update, flips those whose trigger fired and draws the
// visible ones. Settings are bound to a panel in addPanel or, for panels already registered, in
// loadTweakables, both only while the dashboard is enabled. drawPanel resets the cursor and the
// line counters, prints the header and then runs the callback, which can add lines through
// printLine. The text goes to the log when frame traces are on.
constexpr float kDefaultPosition = 0.01f;
constexpr float kDefaultLineHeight = 0.04f;

// A float setting: the stated default for a missing handle, 0 for an entry without a value.
float setting(const GameValueEntry* entry, float fallback = 0.0f) {
  if (entry == nullptr) return fallback;
  return entry->value != nullptr ? GameValueFloat::readNumber(entry->value) : 0.0f;
}

int32_t lengthOf(const char* text) { return text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0; }
} // namespace

DebugDashboard& DebugDashboard::get() {
  static DebugDashboard dashboard;
  return dashboard;
}

KtErrorCode DebugDashboard::addPanel(const char* id, const PanelCallback& callback, int32_t userValue) {
  if (findPanel(id) != nullptr) return 0;  // the first registration stays
  // Tested after the search for a duplicate, so adding a known panel again succeeds even when the
  // array is full.
  KT_FAIL_IF(m_panelCount == kMaxPanels, KtErr::kNoRoom, "DebugDashboard: no room for panel %s", id);
  DebugDashboardPanel& panel = m_panels[m_panelCount];
  panel = DebugDashboardPanel();
  panel.owner = this;
  (void)KtString::copyBounded(panel.id, id, sizeof(panel.id));
  panel.callback = callback;
  panel.userValue = userValue;
  // A panel added while the dashboard is disabled stays unbound until loadTweakables reaches it.
  if (isEnabled()) bindPanel(panel);
  ++m_panelCount;
  return 0;
}

void DebugDashboard::bindPanel(DebugDashboardPanel& panel) {
  uint8_t found = 0;
  const GameValueCollection instance = m_properties.findInstanceByName(panel.id, &found);
  if (found == 0) return;  // never toggled: its text stays in the log
  // A null handle has a meaning here: without panelHeader the id is printed, without a position
  // 0.01 is used, and without toggleVisible the panel has no trigger.
  panel.toggleVisible = instance.findField("toggleVisible");
  panel.panelHeader = instance.findField("panelHeader");
  panel.textColour = instance.findField("textColour");
  panel.backgroundColour = instance.findField("backgroundColour");
  panel.xPosition = instance.findField("xposition");
  panel.yPosition = instance.findField("yposition");
  panel.columnWidth = instance.findField("colwidth");
  panel.backgroundWidth = instance.findField("bgwidth");
  panel.backgroundHeight = instance.findField("bgheight");
  panel.backgroundBorder = instance.findField("bgborder");
  // a panel with a trigger is shown only once it fires
  if (panel.toggleVisible != nullptr) panel.visible = false;
}

void DebugDashboard::loadTweakables() {
  const GameValueDatabase* values = GameValueDatabase::instance();
  m_properties = values != nullptr ? GameValueCollection(values, "debug_dashboard", "PanelProperties")
                                   : GameValueCollection::initInvalid(nullptr);
  // Must follow the assignment of m_properties, which bindPanel searches. Binding again also hides
  // a panel that has a trigger, even if it was showing.
  if (isEnabled())
    for (uint32_t i = 0; i < m_panelCount; ++i) bindPanel(m_panels[i]);
  m_charWidth = GameValueDatabase::findValue("debug_dashboard.global.charWidth");
  m_charHeight = GameValueDatabase::findValue("debug_dashboard.global.charHeight");
  m_xOffset = GameValueDatabase::findValue("debug_dashboard.global.xoffset");
  m_xOffsetMod = GameValueDatabase::findValue("debug_dashboard.global.xoffsetmod");
  m_yOffset = GameValueDatabase::findValue("debug_dashboard.global.yoffset");
  m_yOffsetMod = GameValueDatabase::findValue("debug_dashboard.global.yoffsetmod");
}

void DebugDashboard::removePanel(const char* id) {
  DebugDashboardPanel* panel = findPanel(id);
  if (panel == nullptr) return;
  // Later panels move down one slot and keep their order, so a panel pointer obtained earlier may
  // now refer to another panel.
  for (DebugDashboardPanel* at = panel; at + 1 < m_panels + m_panelCount; ++at) *at = at[1];
  m_panels[--m_panelCount] = DebugDashboardPanel();
}

DebugDashboardPanel* DebugDashboard::findPanel(const char* id) {
  // Zero-filled because memcmp compares all 16 bytes, including those after the text. The key is
  // cut by the same routine as the stored ids, so an overlong id still finds its panel, and ids
  // that differ only past the cut count as one.
  char key[16] = {};
  (void)KtString::copyBounded(key, id, sizeof(key));
  for (uint32_t i = 0; i < m_panelCount; ++i)
    if (std::memcmp(m_panels[i].id, key, sizeof(key)) == 0) return &m_panels[i];
  return nullptr;
}

float DebugDashboard::lineHeight() const {
  return m_charHeight != nullptr ? 2.0f * setting(m_charHeight) : kDefaultLineHeight;
}

void DebugDashboard::printLine(DebugDashboardPanel* panel, const char* text) {
  if (panel == nullptr || panel->owner == nullptr) return;
  // The cursor moves before the line is placed, so with the defaults the first line is at 0.01 +
  // 0.04 = 0.05 and is logged as 0.950.
  panel->cursor.y += panel->owner->lineHeight();
  const int32_t length = lengthOf(text);
  // The width and the line count are updated even when nothing is logged.
  if (length > panel->widestLine) panel->widestLine = length;
  ++panel->lineCount;
  // drawn at (cursor x, 1 - cursor y) in the text colour by the debug-draw entry points
  if (KtLog::frameTraces())
    KtLog::outputArgs("DASHBOARD", "%s line %d at %.3f,%.3f: %s\n", panel->id, panel->lineCount, static_cast<double>(panel->cursor.x),
                      static_cast<double>(1.0f - panel->cursor.y), text);
}

void DebugDashboard::printCell(DebugDashboardPanel* panel, const char* text, int32_t row, float column) {
  // Unlike printLine, a cell leaves the cursor, widestLine and lineCount untouched; row and column
  // appear only in the log text.
  if (panel == nullptr || !KtLog::frameTraces()) return;  // rows every frame: only when asked for
  KtLog::outputArgs("DASHBOARD", "%s row %d col %.2f: %s\n", panel->id, row, static_cast<double>(column), text);
}

void DebugDashboard::drawPanel(DebugDashboardPanel& panel) {
  panel.cursor.x = setting(panel.xPosition, kDefaultPosition);
  panel.cursor.y = setting(panel.yPosition, kDefaultPosition);
  // the background's place (drawn by the debug-draw entry points, which draw nothing here)
  panel.cursor.z = setting(m_xOffset) + setting(m_xOffsetMod) * panel.cursor.x - setting(panel.backgroundBorder);
  // Computed before the header moves cursor.y. With offset 0.5, modifier -1, cursor.y 0.1, height
  // 0.2 and border 0.01 the result is 0.5 - 0.1 - 0.2 - 0.01 = 0.19.
  panel.cursor.w = setting(m_yOffset) + setting(m_yOffsetMod) * panel.cursor.y - setting(panel.backgroundHeight) -
                   setting(panel.backgroundBorder);
  panel.widestLine = 0;
  panel.lineCount = 0;
  const char* header = panel.panelHeader == nullptr ? panel.id : GameValueString::read(panel.panelHeader->value);
  // The header counts as a line, so three more lines from the callback make lineCount 4.
  printLine(&panel, header);
  if (!panel.callback.isEmpty()) panel.callback(&panel);
  else printLine(&panel, kNoCallback);
}

void DebugDashboard::update() {
  // The old count is tested, so the first update after clear is a log frame.
  const bool logFrame = m_frame++ % kLogEveryFrames == 0;
  for (uint32_t i = 0; i < m_panelCount; ++i) {
    DebugDashboardPanel& panel = m_panels[i];
    // Hidden panels are tested too, since their trigger is what brings them back.
    if (panel.toggleVisible != nullptr && GameValueTrigger::take(panel.toggleVisible->value)) panel.visible = !panel.visible;
    // a panel without a trigger is seen only in the log: one frame in kLogEveryFrames
    if (panel.visible && (panel.toggleVisible != nullptr || logFrame)) drawPanel(panel);
  }
}

void DebugDashboard::clear() {
  for (DebugDashboardPanel& panel : m_panels) panel = DebugDashboardPanel();
  m_panelCount = 0;
  m_properties = GameValueCollection::initInvalid(nullptr);
  // With these handles dropped, lineHeight returns the default again until loadTweakables runs.
  m_charWidth = m_charHeight = m_xOffset = m_xOffsetMod = m_yOffset = m_yOffsetMod = nullptr;
  m_frame = 0;
}
