// op_driver_panel: the sliding information panel of the four driver pages, a name pill at the
// screen's edge that opens into the driver view (select page), the equipment summary (summary
// page) or the outfit or kart livery view (outfit and kart pages). Its main button buys, uses or
// changes; the pages show and close it, poll it for presses and read its tutorial anchors.
#pragma once

#include "overlays/overlay_page.h"
#include "ui/kt_shared_string.h"

#include <cstdint>

class UiButton;
class UiControl;
struct KtVector4;

class OP_DriverPanel : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  // The panel's modes: resting poses and the moves between them (0.1 s, folding 0.05 s).
  enum Mode : int32_t {
    kClosed = 0, kSelectOpening = 1, kSelect = 2, kSelectClosing = 3, kSummaryOpening = 4, kSummary = 5,
    kSummaryClosing = 6, kLockedOpening = 7, kDetailsClosingAll = 8, kLiveryOpening = 9, kLiveryFoldedOpening = 10,
    kLiveryOpen = 11, kLiveryFolded = 12, kFolding = 13, kUnfolding = 14, kLiveryClosing = 15, kFoldedClosing = 16,
    kDetailsOpening = 17, kDetails = 18, kDetailsClosing = 19, kConstructed = 20
  };
  // What pollInput answers.
  enum Result : int32_t {
    kNothing = -1, kKartSummaryOpened = -2, kNamePill = 0, kMainButton = 1, kDetailsToggled = 3, kPerkSlot0 = 5,
    kPerkSlot2 = 7, kOutfitArea = 8, kKartArea = 9, kTapOutside = 10, kPowerup = 11
  };
  enum Child : int32_t {
    kPanelHitbox, kPillAnim, kPillButton, kPillButtonSub, kPillBackground, kPanelAnim, kPanelText, kPanelButton,
    kSelectHitbox, kSelectRoot, kSelectPerk0, kSelectDotBackground = kSelectPerk0 + 3, kSelectDotBackgroundGold,
    kSelectDotRoot, kCustomHitbox, kCustomRoot, kCustomText, kCustomTextTitle, kCustomDivider, kCustomPowerup1,
    kCustomButton = kCustomPowerup1 + 3, kSummaryRoot, kSummaryAnim, kSummaryTitleCar, kSummaryTitleUpgrades,
    kSummaryTitlePowerups, kSummaryButtonKart, kSummaryButtonPerk0, kSummaryPowerups = kSummaryButtonPerk0 + 3,
    kSummaryPowerup1, kKartNewAnim = kSummaryPowerup1 + 12, kPerk1NewAnim, kEquipmentRoot = kPerk1NewAnim + 3,
    kEquipmentTextDriver, kEquipmentDriverStar1, kEquipmentDriverPoint1 = kEquipmentDriverStar1 + 4,
    kEquipmentTextPowerups = kEquipmentDriverPoint1 + 4, kEquipmentPowerup0, kTutorialPointEquipment = kEquipmentPowerup0 + 3,
    kTutorialPointPerk, kTutorialPointDriver, kTutorialPointBack, kTutorialPointButton, kChildren
  };
  // The buttons: the name pill, the buy or use button, open and close, the kart and perk cards.
  enum ButtonIndex : int32_t {
    kNameButton, kBuyButton, kOpenButton, kCloseButton, kKartButton, kPerkButton0, kButtons = kPerkButton0 + 3
  };
  static constexpr int32_t kMoreDrivers = 255;
  static constexpr int32_t kStripCodes = 12;
  // "panel_anim" poses, seconds of its timeline; pill only is the float just above 0.75.
  static constexpr float kPoseClosed = 0.75000006f, kPoseDriver = 0.45000002f, kPoseSummary = 1.3333334f,
                         kPoseLivery = 0.33333334f, kPoseLiveryFolded = 0.5f;
  // "summary_anim" with the power-up strip folded and unfolded; "pill_anim" in place.
  static constexpr float kStripFolded = 0.0f, kStripOpen = 0.16666667f, kPillIn = 0.33333334f;

  OP_DriverPanel(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);
  ~OP_DriverPanel() override;

  // On (when idle) and laid out for driver page 14-17.
  void show(int32_t page, int32_t option);
  void setContent(int32_t page, int32_t option);
  // Closes towards the next page; off afterwards unless that page is a driver page.
  void close(int32_t nextPage);
  void startClosing();
  // The mode at once, with its starting pose.
  void setMode(int32_t mode);
  int32_t getMode() const { return m_mode; }
  // Sliding in or out, or a mode on the move.
  bool isBusy() const;
  // The action of the page's controls this frame; -1 while busy.
  int32_t pollInput(int32_t page);
  void showDriver(int32_t driver, int32_t option);
  void showEquipment(int32_t option);
  void showOutfit(uint32_t nameHash, int32_t option) { showLivery(nameHash, option, false); }
  void showKart(uint32_t nameHash, int32_t option) { showLivery(nameHash, option, true); }
  // Screen positions of the tutorial anchors' nodes; null without the control.
  const KtVector4* getPerkTutorialPoint(int32_t n) const;
  const KtVector4* getDriverTutorialPoint(int32_t n) const;
  const KtVector4* getButtonTutorialPoint(int32_t n) const;
  // The power-up's row in the power-up table, -1 for none.
  static int32_t findPowerupIndex(const char* name);
  // The power-up index last tapped in the summary's equipment, read by the summary page.
  int32_t getSelectedPowerup() const { return m_selectedPowerup; }
  // A finger began on one of the panel's shown buttons: the list under the panel leaves it.
  bool isUnderTouch() const;
  // A scripted press (automation, tests): the next poll of the page laid out answers it once
  // the panel rests.
  void press(int32_t result) { m_pressed = result; }

  void init() override;
  void shutdown() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void update(float dt) override;

  // For the pages' tests.
  UiControl* child(int32_t index) const { return index >= 0 && index < kChildren ? m_controls[index] : nullptr; }
  UiButton* button(int32_t index) const { return index >= 0 && index < kButtons ? m_buttons[index] : nullptr; }
  const char* getPillText() const { return m_pillText.c_str(); }
  int32_t getPillState() const { return m_pillState; }
  float getModeTimer() const { return m_modeTimer; }
  // The power-up codes the summary strip shows, and how many.
  const int32_t* getStripCodes(int32_t& count) const { return count = m_stripCount, m_strip; }

private:
  void setPillState(int32_t state);
  void setPillText(const char* text);
  void frame(int32_t index, float value);
  void showChild(int32_t index, bool shown);
  void onClosed();
  void stepMode(float dt);
  void showLivery(uint32_t nameHash, int32_t option, bool kart);
  void showAbilities(const class DriverInfoDatabaseEntry* driver, uint16_t outfitFlags);
  void showPowerupStrip(int32_t driver, uint16_t outfitFlags);
  void showKartNew();
  // Up to three codes of the flags on controls first..first+2, one when single.
  void fillPowerupIcons(uint16_t flags, int32_t first, bool single);
  void setPriceButton(const char* textKey, float price, int32_t currency);
  int32_t pollSummary();
  int32_t pollLivery();
  // The power-up flags of the driver's outfit (its livery's jumpsuit); 0 without one.
  static uint16_t outfitFlags(const class DriverInfoDatabaseEntry* driver);
  bool newestTouch(const int32_t* phases, uint32_t count, struct UiTouch& out) const;

  int32_t m_mode = kConstructed;
  float m_modeTimer = 0.0f;
  bool m_closeRequested = false;
  KtSharedString m_pillText;
  UiControl* m_controls[kChildren] = {};
  UiButton* m_buttons[kButtons] = {};
  int32_t m_selectedPowerup = -1;
  int32_t m_pillState = 0;
  int32_t m_page = -1;
  int32_t m_pressed = kNothing;
  int32_t m_strip[kStripCodes] = {};
  int32_t m_stripCount = 0;
};
