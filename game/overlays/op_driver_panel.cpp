// op_driver_panel: layouts, busy state, pressed controls and what it describes.
#include "overlays/op_driver_panel.h"

#include "base/core/kt_string.h"
#include "framework/player.h"
#include "progression/unlocks/unlock_system.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_control.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_system.h"

#include <cstdio>

OVERLAY_DEFINE_TYPE(OP_DriverPanel);

namespace {
constexpr int32_t kPanelSelectPage = 14;
constexpr int32_t kPanelSummaryPage = 15;
constexpr int32_t kPanelOutfitPage = 16;
constexpr int32_t kPanelKartPage = 17;

// The controls by name, in the order of kControlResults.
const UiPageName kPanelControls[OP_DriverPanel::kControls] = {
    uiPageName("name_pill"),   uiPageName("main_button"), uiPageName("details_button"), uiPageName("perk_slot_0"),
    uiPageName("perk_slot_1"), uiPageName("perk_slot_2"), uiPageName("outfit_area"),    uiPageName("kart_area")};
constexpr int32_t kControlResults[OP_DriverPanel::kControls] = {
    OP_DriverPanel::kNamePill, OP_DriverPanel::kMainButton, OP_DriverPanel::kDetailsToggled, OP_DriverPanel::kPerkSlot0,
    OP_DriverPanel::kPerkSlot0 + 1, OP_DriverPanel::kPerkSlot2, OP_DriverPanel::kOutfitArea, OP_DriverPanel::kKartArea};
} // namespace

OP_DriverPanel::OP_DriverPanel(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name),
      m_buttons{{this, kNamePill}, {this, kMainButton}, {this, kDetailsToggled}, {this, kPerkSlot0},
                {this, kPerkSlot0 + 1}, {this, kPerkSlot2}, {this, kOutfitArea}, {this, kKartArea}} {
  setChildTable(kControls, m_controls, kPanelControls);
}

int32_t OP_DriverPanel::controlResult(int32_t control) {
  return control >= 0 && control < kControls ? kControlResults[control] : kNothing;
}

void OP_DriverPanel::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  for (int32_t i = 0; i < kControls; ++i) {
    m_buttons[i].setControl(dynamic_cast<UiControlButton*>(m_controls[i]));
    m_buttons[i].setShown(m_buttons[i].getControl() != nullptr);
  }
}

bool OP_DriverPanel::isUnderTouch() const {
  // the phases a button takes: where such a touch began decides whose it is
  static constexpr int32_t kPhases[] = {UiInput::kPressing, UiInput::kHeld, UiInput::kTap, UiInput::kDoubleTap,
                                        UiInput::kHeldReleased, UiInput::kPanning, UiInput::kPanReleased};
  UiSystem* system = UiSystem::instance();
  UiTouch touch;
  if (getState() != kActive || system == nullptr || !system->getInput().findTouchOfPhases(kPhases, 7, touch, true)) return false;
  for (const UiButton& button : m_buttons) {
    const UiControl* hit = button.getHitControl() != nullptr ? button.getHitControl() : button.getControl();
    if (button.isShown() && hit != nullptr && hit->hitTest(touch.startPosition.x, touch.startPosition.y)) return true;
  }
  return false;
}

void OP_DriverPanel::pollControls() {
  // every control is polled so each keeps its pressed look; the first answer is taken
  for (UiButton& button : m_buttons) {
    const int32_t result = button.update();
    if (result >= 0 && m_pressed == kNothing) m_pressed = result;
  }
}

bool OP_DriverPanel::isAnimated(int32_t layout) {
  switch (layout) {
  case 1: case 3: case 4: case 6: case 7: case 8: case 9: case 10: case 13: case 14: case 15: case 16: case 17: case 19:
    return true;
  default:
    return false;
  }
}

int32_t OP_DriverPanel::settlesInto(int32_t layout) {
  switch (layout) {
  case kCollapsing: return kClosed;
  case kSummaryOpening: return kSummary;
  case kLockedOpening:
  case kDetailsOpening: return kDetails;
  case kDetailsClosing: return kSummary;
  default: return layout;  // an animated layout without a successor rests where it is
  }
}

void OP_DriverPanel::startLayout(int32_t layout) {
  m_layout = layout;
  m_layoutTime = 0.0f;
}

void OP_DriverPanel::open(int32_t page, int32_t highlight) {
  if (getState() == kIdle || getState() == kOff) {
    setState(kIdle);
    transitionOn(-1, 1);
  }
  m_page = page, m_highlight = highlight;
  m_closeAfterCollapse = false;
  m_pressed = kNothing;
  const UiCommon* common = UiCommon::instance();
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const int32_t viewed = common != nullptr ? common->getSelectedDriver() : 0;
  switch (page) {
  case kPanelSelectPage:
    startLayout(kSelect);
    showDriver(viewed, highlight);
    break;
  case kPanelSummaryPage:
    startLayout(UiCommon::isDriverLocked(viewed) ? kLockedOpening : kSummaryOpening);
    showDriver(viewed, highlight);
    break;
  case kPanelOutfitPage:
    startLayout(kOutfit);
    showOutfit(profile != nullptr ? profile->driver.outfit : 0, highlight);
    break;
  case kPanelKartPage:
    startLayout(kKart);
    showKart(profile != nullptr ? profile->driver.kart : 0, highlight);
    break;
  default:
    break;
  }
}

void OP_DriverPanel::onPageLeaving(int32_t nextPage) {
  m_closeAfterCollapse = nextPage < kPanelSelectPage || nextPage > kPanelKartPage;
  startLayout(kCollapsing);
}

bool OP_DriverPanel::isBusy() const {
  if (getState() == kOn || getState() == kOff) return true;
  return isAnimated(m_layout) && settlesInto(m_layout) != m_layout;
}

int32_t OP_DriverPanel::pollInput(int32_t page) {
  if (isBusy() || page != m_page || getState() != kActive) return kNothing;
  const int32_t pressed = m_pressed;
  m_pressed = kNothing;
  return pressed;
}

void OP_DriverPanel::setPanelState(int32_t layout) { startLayout(layout); }

void OP_DriverPanel::update(float dt) {
  OverlayPage::update(dt);
  if (getState() == kActive && !isBusy()) pollControls();
  if (!isAnimated(m_layout) || settlesInto(m_layout) == m_layout) return;
  m_layoutTime += dt;
  if (m_layoutTime < kLayoutTime) return;
  startLayout(settlesInto(m_layout));
  if (m_layout == kClosed && m_closeAfterCollapse) {
    m_closeAfterCollapse = false;
    transitionOff(-1, 0);
  }
}

void OP_DriverPanel::deactivate(int32_t nextPage, uint8_t parameter) {
  for (UiButton& button : m_buttons) button.setShown(false), button.setControl(nullptr);
  OverlayPage::deactivate(nextPage, parameter);
  m_layout = kClosed, m_page = -1, m_pressed = kNothing;
}

void OP_DriverPanel::showDriver(int32_t driver, int32_t highlight) {
  m_driver = driver, m_highlight = highlight, m_livery = 0;
  for (uint32_t& perk : m_perks) perk = 0;
  m_energy = m_maxEnergy = 0;
  const UiCommon* common = UiCommon::instance();
  if (driver == kMoreDrivers) {
    (void)KtString::copyBounded(m_name, "lng_get_more_drivers", sizeof(m_name));
    m_button = "lng_go_to_shop";
    return;
  }
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const int32_t female = profile != nullptr ? profile->driver.female : 0;
  const char* name = common != nullptr ? common->getDriverDisplayNameByIndex(static_cast<uint32_t>(driver), 1, female) : nullptr;
  if (name == nullptr) name = "";
  const bool chosen = common != nullptr && driver == common->committedDriver;
  if (chosen) std::snprintf(m_name, sizeof(m_name), "%s (%s)", name, UiCommon::localised("lng_selected"));
  else (void)KtString::copyBounded(m_name, name, sizeof(m_name));
  m_button = chosen ? nullptr : "lng_driver_view";
  if (profile == nullptr) return;
  m_energy = profile->driver.getEnergy(driver);
  m_maxEnergy = profile->driver.getMaxEnergy(driver);
  const Player* lead = UiCommon::getLeadPlayer();
  const UnlockSystem* unlocks = UnlockSystem::instance();
  for (uint32_t slot = 0; slot < 3; ++slot) {
    const bool open = unlocks == nullptr || unlocks->perkSlots.isSlotUnlocked(lead, driver, slot);
    m_perks[slot] = open ? profile->driver.getEquippedPerk(driver, slot) : 0;
  }
}

void OP_DriverPanel::showLivery(uint32_t nameHash, int32_t highlight, bool kart) {
  m_livery = nameHash, m_highlight = highlight, m_driver = -1;
  (void)KtString::copyBounded(m_name, "", sizeof(m_name));
  const bool locked = kart ? UiCommon::isKartLiveryLocked(nameHash) : UiCommon::isDriverLiveryLocked(nameHash);
  if (kart) m_button = locked ? "lng_buy_kart" : "lng_use_kart";
  else m_button = locked ? "lng_buy_outfit" : "lng_use_outfit";
}
