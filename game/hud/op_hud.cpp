// "op_hud": element binding, component types and the forwarding of page events to elements.
#include "hud/op_hud.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "hud/controls/osd_control_fade.h"
#include "hud/controls/osd_control_intro.h"
#include "hud/controls/osd_control_live_position.h"
#include "hud/controls/osd_control_perk.h"
#include "hud/controls/osd_control_position.h"
#include "hud/controls/osd_control_powerup.h"
#include "hud/controls/osd_control_powerup_warning.h"
#include "hud/controls/osd_control_progress.h"
#include "hud/osd_control_boost.h"
#include "hud/osd_control_daily_timer.h"
#include "hud/osd_control_digital.h"
#include "hud/osd_control_fuel.h"
#include "hud/osd_control_goals.h"
#include "hud/osd_control_health.h"
#include "hud/osd_control_id.h"
#include "hud/osd_control_joystick.h"
#include "hud/osd_control_message.h"
#include "hud/osd_control_pause.h"
#include "hud/osd_control_race_modes.h"
#include "hud/osd_control_stars.h"
#include "world/ui/kt_ui_component_type.h"

// Controls bound by name land in m_elements at the index of their name, and page events walk that
// array in index order, skipping empty slots. Component types are registered separately, from a
// code list that must run parallel to the table below, because a failure is logged with the table
// entry of the same index. The tutorial methods look up the power-up and boost elements by slot,
// so they have an effect only once those are bound. An element bound late misses the events and
// the tweakable load that ran before it.
const OsdControlType kOsdHudControlTypeTable[kOsdHudControlTypes] = {
    {"OsdControlFadeBase", "OSFC"},           {"OsdControlGoalsBase", "OGBC"},
    {"OsdControlHealthBase", "OHBC"},         {"OsdControlJoystickBase", "OJSC"},
    {"OsdControlDigitalBase", "ODGC"},        {"OsdControlLapBase", "OLIC"},
    {"OsdControlPauseBase", "OPSC"},          {"OsdControlPositionBase", "OPIC"},
    {"OsdControlPowerupBase", "OPUC"},        {"OsdControlProgressBase", "OPBC"},
    {"OsdControlProgressNode", "OPBN"},       {"OsdControlStarsBase", "OSCC"},
    {"OsdControlBoostBase", "OBOC"},          {"OsdControlMessageBase", "OMSC"},
    {"OsdControlPerkBase", "OPKC"},           {"OsdControlPerkNode", "OPKN"},
    {"OsdControlIdBase", "OIDC"},             {"OsdControlIdNode", "OIDN"},
    {"OsdControlPitMarkerBase", "OPMC"},      {"OsdControlFuelBase", "OFUC"},
    {"OsdControlIntroBase", "OINC"},          {"OsdControlLivePositionBase", "OLPC"},
    {"OsdControlLivePositionNode", "OLPN"},   {"OsdControlRaceModesBase", "ORMC"},
    {"OsdControlPowerupWarningBase", "OPWC"}, {"OsdControlPowerupWarningNode", "OPWN"},
    {"OsdControlPerkIconsBase", "OKNC"},      {"OsdControlBackgroundBase", "OBGC"},
    {"OsdControlDailyTimerBase", "ODTC"},
};

const UiPageName OP_Hud::kName = uiPageName("op_hud");
// A name's position is its slot in m_elements, so this order must agree with the Element enum,
// with the index list in loadTweakables and with the order in which events should reach the
// elements. For example "perk" stands at 12, which is kPerk, and "boost" at 19, which is kBoost.
const UiPageName OP_Hud::kElementNames[kElements] = {
    uiPageName("screen_fade"),   uiPageName("intro"),          uiPageName("progress_bar"),
    uiPageName("goals_bar"),     uiPageName("pos_indicator"),  uiPageName("lap_indicator"),
    uiPageName("star_count"),    uiPageName("health_bar"),     uiPageName("id"),
    uiPageName("pit_marker"),    uiPageName("powerup_warning"), uiPageName("message"),
    uiPageName("perk"),          uiPageName("fuel"),           uiPageName("live_position"),
    uiPageName("race_modes"),    uiPageName("powerup"),        uiPageName("joystick"),
    uiPageName("digital"),       uiPageName("boost"),          uiPageName("pause_button"),
    uiPageName("perk_icons"),    uiPageName("background"),     uiPageName("daily_timer"),
};

OP_Hud::OP_Hud(OsdPageManager* manager, KtUIModule* uiModule, KtIAllocPool* allocator)
    : OsdPage(manager, uiModule, allocator, &kName) {}

OP_Hud::~OP_Hud() = default;

// The result of the bind is discarded, so the caller gets no sign when a control was not taken;
// the slot is then simply skipped by the loops below.
void OP_Hud::registerControl(uint32_t nameHash, UiControl* control) {
  (void)osdBindElement(this, nameHash, control, kElementNames, m_elements, kElements);
}

// The HUD controls whose classes are declared here rather than in their own headers.
OSD_CONTROL_CLASS(OsdControlFuelBase);
OSD_CONTROL_CLASS(OsdControlHealthBase);
OSD_CONTROL_CLASS(OsdControlBoostBase);
OSD_CONTROL_CLASS(OsdControlGoalsBase);
OSD_CONTROL_CLASS(OsdControlStarsBase);
OSD_CONTROL_CLASS(OsdControlMessageBase);
OSD_CONTROL_CLASS(OsdControlJoystickBase);
OSD_CONTROL_CLASS(OsdControlDigitalBase);
OSD_CONTROL_CLASS(OsdControlPauseBase);
OSD_CONTROL_CLASS(OsdControlRaceModesBase);
OSD_CONTROL_CLASS(OsdControlDailyTimerBase);
OSD_CONTROL_CLASS(OsdControlPitMarkerBase);
OSD_CONTROL_CLASS(OsdControlIdBase);
OSD_CONTROL_CLASS(OsdControlIdNode);

namespace {
// Each code in the pack is mapped to its class through OsdControlClassOf at compile time, and one
// registration call is generated per class. Codes and table entries are matched by position alone.
template <uint32_t... Code>
void registerHudTypes(KtUIModule& module, KtErrorCode* results) {
  // Checks the number of codes, not their order: two swapped codes would still compile, but a
  // failure would then be logged under the other type's code.
  static_assert(sizeof...(Code) == kOsdHudControlTypes);
  // a braced list runs the registrations left to right
  const KtErrorCode codes[] = {module.registerComponentType<typename OsdControlClassOf<Code>::type>(0)...};
  // All registrations have already run when this loop starts; it only reports, so one failed type
  // cannot hold back those after it.
  for (uint32_t i = 0; i < kOsdHudControlTypes; ++i) {
    if (codes[i] != 0)
      KtLog::outputArgs("GAME", "op_hud: component type %s not registered (%d)\n", kOsdHudControlTypeTable[i].code,
                        static_cast<int>(codes[i]));
    // Written for successes too, as 0, so the caller's array needs room for kOsdHudControlTypes
    // entries.
    if (results != nullptr) results[i] = codes[i];
  }
}
}  // namespace

// Without a UI module nothing is registered and results is left untouched, so a caller that reads
// the codes should fill the array beforehand.
void OP_Hud::registerComponentTypes(KtErrorCode* results) {
  if (getUiModule() == nullptr) return;
  // the same codes, in the same order, as the table
  registerHudTypes<ktUITypeCode("OSFC"), ktUITypeCode("OGBC"), ktUITypeCode("OHBC"), ktUITypeCode("OJSC"),
                   ktUITypeCode("ODGC"), ktUITypeCode("OLIC"), ktUITypeCode("OPSC"), ktUITypeCode("OPIC"),
                   ktUITypeCode("OPUC"), ktUITypeCode("OPBC"), ktUITypeCode("OPBN"), ktUITypeCode("OSCC"),
                   ktUITypeCode("OBOC"), ktUITypeCode("OMSC"), ktUITypeCode("OPKC"), ktUITypeCode("OPKN"),
                   ktUITypeCode("OIDC"), ktUITypeCode("OIDN"), ktUITypeCode("OPMC"), ktUITypeCode("OFUC"),
                   ktUITypeCode("OINC"), ktUITypeCode("OLPC"), ktUITypeCode("OLPN"), ktUITypeCode("ORMC"),
                   ktUITypeCode("OPWC"), ktUITypeCode("OPWN"), ktUITypeCode("OKNC"), ktUITypeCode("OBGC"),
                   ktUITypeCode("ODTC")>(*getUiModule(), results);
}

// The class-wide loads are static and run whether or not a control is bound; the loads after them
// go through the slots and reach only the elements bound by now.
void OP_Hud::loadTweakables() {
  // the race info classes, each looked up once
  OsdControlPowerupBase::loadClassTweakables();
  OsdControlPerkBase::loadClassTweakables();
  OsdControlPowerupWarningBase::loadClassTweakables();
  OsdControlLivePositionBase::loadClassTweakables();
  OsdControlPositionBase::loadClassTweakables();
  OsdControlProgressBase::loadClassTweakables();
  // then the other elements: pit marker, id, fuel, message, stars, goals, intro
  static constexpr int32_t kOrder[] = {9, 8, 13, 11, 6, 3, 1};
  // The list holds slot numbers, not names, so reordering kElementNames means changing it as well.
  // The first entry, 9, is "pit_marker" and the last, 1, is "intro".
  for (int32_t index : kOrder)
    if (m_elements[index] != nullptr) m_elements[index]->loadTweakables();
}

// Calls onPageReset on the elements directly and does not go through notify, unlike the race-flow
// events.
void OP_Hud::reset() {
  for (OsdControl* element : m_elements)
    if (element != nullptr) element->onPageReset();
}

// The page's own step comes first, so the elements run after the base page has done its work for
// the frame; update keeps the same order.
void OP_Hud::preUpdate() {
  UiPage::preUpdate();
  for (OsdControl* element : m_elements)
    if (element != nullptr) element->onPagePreUpdate();
}

void OP_Hud::update(float dt) {
  UiPage::update(dt);
  for (OsdControl* element : m_elements)
    if (element != nullptr) element->onPageUpdate(dt);
}

// The index is signed so that a negative one can be refused. getControlAt relies on this: an
// unsigned 4294967295 turns into -1 in its cast and yields null.
OsdControl* OP_Hud::getControl(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(kElements) ? m_elements[index] : nullptr;
}

// Shared by all the race-flow and pause overrides. Elements are notified one after another in slot
// order, so "screen_fade" at 0 hears of an event before "daily_timer" at 23.
void OP_Hud::forward(OsdNotification notification) {
  for (OsdControl* element : m_elements)
    if (element != nullptr) element->notify(notification);
}

namespace {
// The cast gives null both for an empty slot and for a control of another class, so callers need a
// single test. It is repeated on every call, so no pointer is kept that a later bind could make
// stale.
OsdControlPowerupBase* osdPowerupOf(const OP_Hud& hud) {
  return dynamic_cast<OsdControlPowerupBase*>(hud.getControl(OP_Hud::kPowerup));
}
}  // namespace

void OP_Hud::setPowerupTutorialFocus(bool focus) {
  if (OsdControlPowerupBase* powerup = osdPowerupOf(*this)) powerup->setTutorialFocus(focus);
}

void OP_Hud::setPowerupTutorialStage(int32_t stage) {
  if (OsdControlPowerupBase* powerup = osdPowerupOf(*this)) powerup->setTutorialStage(stage);
}

// Stage 0 is also the answer while the control is unbound, so a caller cannot tell the two cases
// apart from this value.
int32_t OP_Hud::getPowerupTutorialStage() const {
  const OsdControlPowerupBase* powerup = osdPowerupOf(*this);
  return powerup != nullptr ? powerup->getTutorialStage() : 0;
}

bool OP_Hud::isPowerupReady() const {
  const OsdControlPowerupBase* powerup = osdPowerupOf(*this);
  return powerup != nullptr && powerup->isReady();
}

const KtVector4* OP_Hud::getPowerupNodeScreenPosition(int32_t node) {
  OsdControlPowerupBase* powerup = osdPowerupOf(*this);
  return powerup != nullptr ? powerup->getNodeScreenPosition(node, false) : nullptr;
}


namespace {
// Takes the element rather than the page, and passes null through, since dynamic_cast of a null
// pointer is null.
OsdControlBoostBase* boostOf(OsdControl* element) { return dynamic_cast<OsdControlBoostBase*>(element); }
}  // namespace

void OP_Hud::setBoostTutorialFocus(bool focus) {
  if (OsdControlBoostBase* boost = boostOf(m_elements[kBoost])) boost->setTutorialFocus(focus);
}

// Needs no cast because getNodeScreenPosition is reached through the base class. For the boost
// gauge the pointer leads into the control's own buffer, which the next call for the same display
// overwrites, so copy the value if it must last.
const KtVector4* OP_Hud::getBoostNodeScreenPosition(int32_t node) {
  OsdControl* boost = m_elements[kBoost];
  return boost != nullptr ? boost->getNodeScreenPosition(node, false) : nullptr;
}

// False covers both an unbound element and a gauge that is not ready.
bool OP_Hud::isBoostReady() const {
  const OsdControlBoostBase* boost = boostOf(m_elements[kBoost]);
  return boost != nullptr && boost->isReady();
}
