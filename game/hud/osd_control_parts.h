// The shape most HUD controls share: a fixed table of named children bound by the package, each
// null until bound and skipped while null, the race state and entrant of the owning page, and
// the display mask a second screen asks for.
#pragma once

#include "hud/osd_page.h"
#include "hud/osd_race_state.h"
#include "hud/osd_viewport_layout.h"
#include "ui/controls/ui_control_children.h"
#include "ui/kt_ui_resolution.h"

#include <cstdint>

class Entrant;

// The race state of control's page; a control outside a page (or before the first frame) reads
// a race that has not begun.
inline const OsdRaceState& osdRaceStateOf(const OsdControl& control) {
  static const OsdRaceState kNoRace;
  const OsdPage* page = control.getOsdPage();
  return page != nullptr && page->getRaceState() != nullptr ? *page->getRaceState() : kNoRace;
}

inline Entrant* osdTargetOf(const OsdControl& control) {
  return control.getOsdPage() != nullptr ? control.getOsdPage()->getTargetEntrant() : nullptr;
}

// Places a child on a touch button: its matrix moves it from where its element is laid out to
// the button's normalised screen position (y down); identity without an element.
inline void osdPlaceOnTouchButton(UiControl* child, const OsdTouchButton& button, const char* overrideName) {
  if (child == nullptr) return;
  const KtVector4 at = OsdViewportLayout::screenPointToLayout(button.x, button.y, KtUIResolution::getAspectRatio());
  KtMatrix4 target;
  target.col[3].x = at.x, target.col[3].y = at.y;
  KtMatrix4 matrix;
  child->getOffsetMatrix(matrix, &target);
  child->setMatrix(matrix);
  child->setOverrideName(overrideName);
}

template <int32_t N>
class OsdControlParts : public OsdControl {
public:
  static constexpr int32_t kChildren = N;
  OsdControlParts(KtIUIServices* provider, uint32_t typeCode, const char* const* names)
      : OsdControl(provider, typeCode), m_names(names) {}
  void registerChild(uint32_t nameHash, UiControl* child) override {
    const int32_t slot = ui_children::slotOf(m_names, N, nameHash);
    if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
  }
  UiControl* getChild(int32_t index) const { return index >= 0 && index < N ? m_children[index] : nullptr; }

protected:
  // Stores the flag and hands it to children first to N - 1.
  void showFrom(int32_t first, uint8_t shown) {
    OsdControl::setShown(shown);
    for (int32_t i = first; i < N; ++i) ui_children::show(m_children[i], shown != 0);
  }
  void show(int32_t child, bool shown) { ui_children::show(m_children[child], shown); }
  void frame(int32_t child, float value) { ui_children::frame(m_children[child], value); }
  void alpha(int32_t child, float value) { ui_children::alpha(m_children[child], value); }
  void name(int32_t child, const char* overrideName) { ui_children::overrideName(m_children[child], overrideName); }
  void text(int32_t child, const char* value) { ui_children::text(m_children[child], value, false); }
  // Informative controls draw on the second screen only while one is in use.
  void maskForSecondScreen(bool secondScreen, uint8_t mask) { setDisplayMask(secondScreen ? mask : uint8_t{255}); }
  const OsdRaceState& race() const { return osdRaceStateOf(*this); }
  Entrant* target() const { return osdTargetOf(*this); }

  const char* const* m_names;
  UiControl* m_children[N] = {};
};
