// "op_hud_main": the whole-screen start lights and progress, single or split.
#include "hud/op_hud_main.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "framework/database/race_mode_table.h"
#include "framework/players_system.h"
#include "framework/race_flow_requests.h"
#include "hud/controls/osd_control_start_lights.h"
#include "world/ui/kt_ui_component_type.h"

// The four elements form two pairs told apart by index parity: even slots are the single-view
// forms, odd slots the split-screen ones. Each update asks isSingleView again, runs the fitting
// pair and hides the other, so a change of view takes effect on the next frame. Resets and race
// events go to both pairs, which keeps the hidden one informed.
const UiPageName OP_HudMain::kName = {"op_hud_main", KtHash::djb2("op_hud_main")};
// The alternation of single and split is a rule, not a habit: update derives the form from the
// index, so a new element needs both forms, added in this order.
const UiPageName OP_HudMain::kElementNames[kElements] = {
    {"lights_single", KtHash::djb2("lights_single")},
    {"lights_split", KtHash::djb2("lights_split")},
    {"progress_single", KtHash::djb2("progress_single")},
    {"progress_split", KtHash::djb2("progress_split")},
};
// Same order as the registration calls in registerComponentTypes, which picks the logged code by
// index.
const OsdControlType OP_HudMain::kStartLightTypes[2] = {{"OsdControlStartLightBase", "OSLB"},
                                                        {"OsdControlStartLightNode", "OSLN"}};

void OP_HudMain::registerControl(uint32_t nameHash, UiControl* control) {
  (void)osdBindElement(this, nameHash, control, kElementNames, m_elements, kElements);
}

void OP_HudMain::registerComponentTypes(KtErrorCode* results) {
  if (getUiModule() == nullptr) return;
  const KtErrorCode codes[2] = {getUiModule()->registerComponentType<OsdControlStartLightBase>(0),
                                getUiModule()->registerComponentType<OsdControlStartLightNode>(0)};
  for (uint32_t i = 0; i < 2; ++i) {
    if (codes[i] != 0)
      KtLog::outputArgs("GAME", "op_hud_main: component type %s not registered (%d)\n", kStartLightTypes[i].code,
                        static_cast<int>(codes[i]));
    if (results != nullptr) results[i] = codes[i];
  }
}

void OP_HudMain::loadTweakables() { OsdControlStartLightBase::loadStartLightValues(); }

void OP_HudMain::reset() {
  for (OsdControl* element : m_elements)
    if (element != nullptr) element->onPageReset();
}

// A missing players system counts as one view. With two or more local players the answer is still
// true if the requested race mode index is kNone.
bool OP_HudMain::isSingleView() {
  const PlayersSystem* players = PlayersSystem::get();
  if (players == nullptr || players->getLocalPlayerCount() < 2) return true;
  // the race mode that forces one view, as the viewport assignment does; the table leaves it at
  // "no mode"
  return RaceFlowRequests::get().raceModeIndex == RaceModeTable::kNone;
}

void OP_HudMain::update(float dt) {
  UiPage::update(dt);
  const bool single = isSingleView();
  // the pair of the current view count is updated, the other pair hidden
  for (int32_t i = 0; i < static_cast<int32_t>(kElements); ++i) {
    OsdControl* element = m_elements[i];
    if (element == nullptr) continue;
    // With two players and a race mode set, single is false, so slots 1 and 3 are updated while 0
    // and 2 are hidden.
    const bool singleForm = (i % 2) == 0;
    if (singleForm == single) {
      element->onPageUpdate(dt);
    } else {
      // Repeated every frame, so an element that showed itself on an event while its pair is
      // inactive is hidden again here.
      element->setShown(0);
    }
  }
}

OsdControl* OP_HudMain::getControl(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(kElements) ? m_elements[index] : nullptr;
}

void OP_HudMain::forward(OsdNotification notification) {
  for (OsdControl* element : m_elements)
    if (element != nullptr) element->notify(notification);
}
