// op_driver_panel: layouts, busy state, pressed controls and what it describes.
#include "overlays/op_driver_panel.h"

#include "base/core/kt_string.h"
#include "framework/player.h"
#include "progression/unlocks/unlock_system.h"
#include "ui/common/ui_common.h"

#include <cstdio>

OVERLAY_DEFINE_TYPE(OP_DriverPanel);

namespace {
constexpr int32_t kPanelSelectPage = 14;
constexpr int32_t kPanelSummaryPage = 15;
constexpr int32_t kPanelOutfitPage = 16;
constexpr int32_t kPanelKartPage = 17;
} // namespace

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
