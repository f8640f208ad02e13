// The play-assist page's slot logic, slot look, price label and list entry.
#include "frontend/ui_play_assist_controls.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "progression/tables/play_assist_table.h"
#include "ui/common/ui_common.h"
#include "world/ui/kt_ui_component_type.h"

#include <cstring>

// Runs a play-assist slot's equip and unequip animation and draws the page's slot, price and list
// entry. A caller starts a move through setSlotState; the slot logic then advances its timer on
// each frame update, turns the elapsed time into one position on a single timeline and hands it to
// the slot look, which splits it between two animated children. When the time is up the logic
// settles the state itself and shows or hides the icon. The price label and the list entry have no
// timing of their own.
KT_DEFINE_TYPE(UiButtonPlayAssist, "UiButtonPlayAssist", &UiButton::s_typeInfo);

namespace {
// The order must match UiControlButtonPlayAssist::Child, whose values index the bound children;
// the two arrays below pair with their own Child enums in the same way.
const char* const kSlotChildren[5] = {"slot_anim", "icon_anim", "highlight", "icon", "icon_highlight"};
const char* const kCostChildren[3] = {"free_text", "cost_text", "star_icon"};
const char* const kListChildren[2] = {"highlight", "icon"};
} // namespace

// ----- UiButtonPlayAssist -----

UiButtonPlayAssist::UiButtonPlayAssist(UiPage* ownerPage, uint8_t id, int32_t slotIndex)
    : UiButton(ownerPage, id), m_slotIndex(slotIndex) {}

// Keeps the entries, not their numbers: update(float) reads the durations through these pointers
// while a move is running.
void UiButtonPlayAssist::loadTweakables() {
  m_equipDuration = GameValueDatabase::findValue("ui.mp_buy_modifiers.equip_duration");
  m_unequipDuration = GameValueDatabase::findValue("ui.mp_buy_modifiers.unequip_duration");
}

int32_t UiButtonPlayAssist::update(const UiInput& input) {
  // an empty or moving slot has nothing to take off
  return m_state == kEquipped ? UiButton::update(input) : -1;
}

// Moves kEquipping on to kEquipped and kUnequipping on to kEmpty by itself. Entering either move
// goes through setSlotState, which also zeroes the timer so that progress starts from 0. Without a
// matching control the drawing is skipped but the states still advance.
void UiButtonPlayAssist::update(float dt) {
  m_stateTime += dt;
  auto* control = dynamic_cast<UiControlButtonPlayAssist*>(getControl());
  const auto frame = [control](float value) {
    if (control != nullptr) control->setAnimationFrame(value);
  };
  UiControl* icon = control != nullptr ? control->getChild(UiControlButtonPlayAssist::kIcon) : nullptr;
  if (m_state == kEquipping) {
    const float equip = GameValueFloat::readEntryNumber(m_equipDuration);
    // With a duration of 0.5 and 0.25 elapsed this gives 0.25 / 0.5 * 0.8333 = 0.4167. A duration
    // of 0 fails the test at once, so the division is not reached.
    if (m_stateTime < equip) return frame(m_stateTime / equip * UiControlButtonPlayAssist::kEquippedFrame);
    frame(UiControlButtonPlayAssist::kEquippedFrame);
    setSlotState(kEquipped);
    const int32_t row = PlayAssistTable::get().getEquippedAssist(UiCommon::getLeadPlayer(), uint32_t(m_slotIndex)).assist;
    if (control != nullptr) control->setOverrideName(PlayAssistTable::get().getAssistIcon(row));
    ui_children::show(icon, true);
    frame(UiControlButtonPlayAssist::kEquippedFrame);
  } else if (m_state == kUnequipping) {
    const float unequip = GameValueFloat::readEntryNumber(m_unequipDuration);
    // Plays just the icon part, backwards: with a duration of 0.4 and 0.1 elapsed, 0.75 * 0.1667 =
    // 0.125. The value stays within kIconEnd, so the slot animation rests at 0 throughout.
    if (m_stateTime < unequip) return frame((1.0f - m_stateTime / unequip) * UiControlButtonPlayAssist::kIconEnd);
    frame(0.0f);
    setSlotState(kEmpty);
    ui_children::show(icon, false);
    frame(0.0f);
  } else if (m_state == kEmpty && control != nullptr) {
    ui_children::show(control->getChild(UiControlButtonPlayAssist::kHighlight), false);
  }
}

// ----- UiControlButtonPlayAssist -----

UiControlButtonPlayAssist::UiControlButtonPlayAssist(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<5>(provider, typeCode, kSlotChildren) {}

KtErrorCode UiControlButtonPlayAssist::registerPool(KtUIModule& module) {
  return module.registerComponentType<UiControlButtonPlayAssist>(0);
}

// The icon highlight is hidden after showAll so that the hide has the last word when the slot is
// shown.
void UiControlButtonPlayAssist::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  showAll(shown != 0);
  ui_children::show(m_children[kIconHighlight], false);
}

void UiControlButtonPlayAssist::setOverrideName(const char* name) { ui_children::overrideName(m_children[kIcon], name); }

// Splits one position over two animations: 0.5 puts the icon at its end, 0.1667, and the slot at
// 0.3333. On reaching kEquippedFrame the slot goes back to frame 0 as its resting pose instead of
// staying at 0.6667.
void UiControlButtonPlayAssist::setAnimationFrame(float frame) {
  if (frame <= kIconEnd) {
    ui_children::frame(m_children[kIconAnim], frame);
    ui_children::frame(m_children[kSlotAnim], 0.0f);
    return;
  }
  ui_children::frame(m_children[kIconAnim], kIconEnd);
  ui_children::frame(m_children[kSlotAnim], frame < kEquippedFrame ? frame - kIconEnd : 0.0f);
}

// ----- UiControlPlayAssistCost -----

UiControlPlayAssistCost::UiControlPlayAssistCost(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<3>(provider, typeCode, kCostChildren) {}

KtErrorCode UiControlPlayAssistCost::registerPool(KtUIModule& module) {
  return module.registerComponentType<UiControlPlayAssistCost>(0);
}

// Each branch sets the visibility of all three children, so a label can be reused for another
// price. A value between -1 and 0, such as -0.5, lands in the free branch, which also empties
// m_label.
void UiControlPlayAssistCost::setCost(float value, int32_t kind) {
  if (value <= -1.0f) {
    std::strcpy(m_label, "-");
    ui_children::text(m_children[kFreeText], m_label, false);
    ui_children::show(m_children[kFreeText], true);
    ui_children::show(m_children[kCostText], false);
    ui_children::show(m_children[kStarIcon], false);
  } else if (value > 0.0f) {
    ui_children::show(m_children[kFreeText], false);
    UiCommon::formatValue(m_label, int32_t(sizeof(m_label)), value, kind);
    ui_children::text(m_children[kCostText], m_label, false);
    ui_children::show(m_children[kCostText], true);
    ui_children::show(m_children[kStarIcon], true);
  } else {
    m_label[0] = '\0';
    ui_children::text(m_children[kFreeText], "lng_free_dash", true);
    ui_children::show(m_children[kFreeText], true);
    ui_children::show(m_children[kCostText], false);
    ui_children::show(m_children[kStarIcon], false);
  }
}

// ----- UiControlButtonPlayAssistList -----

UiControlButtonPlayAssistList::UiControlButtonPlayAssistList(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonOverride(provider, typeCode) {}

KtErrorCode UiControlButtonPlayAssistList::registerPool(KtUIModule& module) {
  return module.registerComponentType<UiControlButtonPlayAssistList>(0);
}

// The base sees the child first; "highlight" and "icon" are then also kept in m_own, apart from
// whatever the base binds.
void UiControlButtonPlayAssistList::registerChild(uint32_t id, UiControl* child) {
  UiControlButtonOverride::registerChild(id, child);
  const int32_t slot = ui_children::slotOf(kListChildren, 2, id);
  if (slot >= 0) ui_children::bind(*this, m_own[slot], child);
}

void UiControlButtonPlayAssistList::setShown(uint8_t shown) {
  UiControlButtonOverride::setShown(shown);
  ui_children::show(m_own[kIcon], true);
  ui_children::show(m_own[kHighlight], false);
}

void UiControlButtonPlayAssistList::setIconOverride(const char* name) { ui_children::overrideName(m_own[kIcon], name); }
