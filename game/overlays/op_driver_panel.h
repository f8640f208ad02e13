// op_driver_panel: the panel beside the driver pages' lists. It describes the driver, outfit or
// kart livery under the list's centre, lays itself out per page (the summary with its perk slots,
// the driver details with the driver's power-ups) and answers which of its controls was pressed.
#pragma once

#include "base/math/kt_vector4.h"
#include "overlays/overlay_page.h"
#include "ui/controls/ui_button.h"

#include <cstdint>

class OP_DriverPanel : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  // Seconds an animated layout takes to reach the layout it leads to.
  static constexpr float kLayoutTime = 1.0f / 6.0f;
  enum Layout : int32_t {
    kClosed = 0, kCollapsing = 1, kSelect = 2, kSummaryOpening = 4, kSummary = 5, kLockedOpening = 7,
    kKart = 11, kOutfit = 12, kDetailsOpening = 17, kDetails = 18, kDetailsClosing = 19
  };
  enum Result : int32_t {
    kNothing = -1, kKartSummaryOpened = -2, kNamePill = 0, kMainButton = 1, kDetailsToggled = 3, kPerkSlot0 = 5,
    kPerkSlot2 = 7, kOutfitArea = 8, kKartArea = 9, kTapOutside = 10, kPowerup = 11
  };
  static constexpr int32_t kMoreDrivers = 255;
  // The screen's button controls, each answering its result when a finger lifts on it.
  static constexpr int32_t kControls = 8;

  OP_DriverPanel(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  // On when idle (or going off), laid out for the page 14-17: 14 the viewed driver, 15 the
  // summary (the details at once for a locked driver), 16 the profile's outfit, 17 its kart.
  void open(int32_t page, int32_t highlight);
  // Collapses to the closed pill, and goes off afterwards unless the next page is a driver page.
  void onPageLeaving(int32_t nextPage);
  // On or off under way, or a layout still animating.
  bool isBusy() const;
  // The control pressed for that page since the last poll; -1 while busy or for another page.
  int32_t pollInput(int32_t page);
  void setPanelState(int32_t layout);
  int32_t getPanelState() const { return m_layout; }
  // The driver row (255: the more-drivers row), with its name, button, energy and perk slots.
  void showDriver(int32_t driver, int32_t highlight);
  void showKart(uint32_t nameHash, int32_t highlight) { showLivery(nameHash, highlight, true); }
  void showOutfit(uint32_t nameHash, int32_t highlight) { showLivery(nameHash, highlight, false); }
  // Screen positions of nodes 0 and 1 of "tutorial_point_perk" and "tutorial_point_button".
  const KtVector4* getPerkAnchor(int32_t node) const { return &m_perkAnchor[node & 1]; }
  const KtVector4* getButtonAnchor(int32_t node) const { return &m_buttonAnchor[node & 1]; }
  // A press of one of the panel's controls, answered by the next poll that is not busy (the
  // controls' touches and scripted input land here).
  void press(int32_t result) { m_pressed = result; }
  // A power-up of the details tapped (its kind), then result 11.
  void pressPowerup(int32_t kind) { m_tappedPowerup = kind, m_pressed = kPowerup; }
  int32_t getTappedPowerup() const { return m_tappedPowerup; }

  void activate(int32_t a, int32_t b) override;
  void update(float dt) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  // A finger began on one of the panel's shown controls: the list under the panel leaves it.
  bool isUnderTouch() const;
  // The result a control answers (kNothing for an index outside the table).
  static int32_t controlResult(int32_t control);

  // What the panel shows, for its controls and for tests.
  int32_t getPage() const { return m_page; }
  int32_t getHighlight() const { return m_highlight; }
  int32_t getShownDriver() const { return m_driver; }
  uint32_t getShownLivery() const { return m_livery; }
  const char* getNameText() const { return m_name; }
  // Null while the main button is hidden.
  const char* getButtonText() const { return m_button; }
  int32_t getEnergy() const { return m_energy; }
  int32_t getMaxEnergy() const { return m_maxEnergy; }
  uint32_t getShownPerk(int32_t slot) const { return slot >= 0 && slot < 3 ? m_perks[slot] : 0; }

private:
  static bool isAnimated(int32_t layout);
  static int32_t settlesInto(int32_t layout);
  void showLivery(uint32_t nameHash, int32_t highlight, bool kart);
  void startLayout(int32_t layout);

  void pollControls();

  UiControl* m_controls[kControls] = {};
  UiButton m_buttons[kControls];
  int32_t m_page = -1;
  int32_t m_highlight = 0;
  int32_t m_layout = kClosed;
  float m_layoutTime = 0.0f;
  bool m_closeAfterCollapse = false;
  int32_t m_pressed = kNothing;
  int32_t m_tappedPowerup = -1;
  int32_t m_driver = -1;
  uint32_t m_livery = 0;
  char m_name[96] = {};
  const char* m_button = nullptr;
  int32_t m_energy = 0;
  int32_t m_maxEnergy = 0;
  uint32_t m_perks[3] = {};
  KtVector4 m_perkAnchor[2];
  KtVector4 m_buttonAnchor[2];
};
