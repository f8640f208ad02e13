// op_perk_info: the full-screen perk card (icon, class, description, rarity, the power-ups it
// touches, its level lines) over whatever is up. Opened from the results and from pop-up buttons;
// it may hold the pop-up request that was on screen and queue it again once it has closed.
#pragma once

#include "overlays/op_popup.h"
#include "overlays/overlay_page.h"
#include "ui/controls/ui_button_default.h"

#include <cstdint>

struct GameValueEntry;

class OP_PerkInfo : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr uint32_t kChildren = 32;
  static constexpr float kFadeSeconds = 0.5f;
  static constexpr float kTapModeSeconds = 5.0f;

  OP_PerkInfo(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  // Shows perkId's card at draw layer base; perk 0 opens nothing. followUp (or none) is the
  // pop-up request to queue again after the card. In the race the card closes on any tap or
  // after 5 s; elsewhere it has an acknowledge button.
  virtual void showPerk(uint32_t perkId, const PopupSlot* followUp, uint8_t drawLayerBase);
  uint8_t getDrawLayerBase() const { return m_drawLayerBase; }
  uint32_t getPerkId() const { return m_perkId; }
  bool isTapMode() const { return m_tapMode != 0; }
  bool hasFollowUp() const { return m_hasFollowUp != 0; }
  float getFadeAlpha() const { return m_fadeAlpha; }

  void loadTweakables() override;
  void shutdown() override;
  void transitionOff(int32_t nextPage, uint8_t parameter) override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void preUpdate() override;
  void update(float dt) override;

private:
  enum Child : uint32_t {
    kScreenFade, kSkipString, kRootAnim, kRootNode, kBgTopRightBorder, kBgTopMidBorder, kBgTopLeftBorder,
    kBgBottomRightBorder, kBgBottomMidBorder, kBgBottomLeftBorder, kBgLayer, kPanelLeft, kPanelRight, kPanelLong,
    kPanelTint, kPanelInfoDivider, kPanelDesc, kPanelDescTint, kPerkIcon, kPerkTitle, kPerkDesc, kPerkRarity,
    kPerkPowerup1, kPerkPowerup2, kPerkPowerup3, kPerkLevel1Text, kPerkLevel1Icon, kPerkLevel2Text,
    kPerkLevel2Icon, kPerkLevel3Text, kPerkLevel3Icon, kMainButton
  };
  UiControl* child(Child index) const { return m_children[index]; }
  void showPerkDetails();
  void setLayers();
  void drawFade();
  float tapAlpha() const;

  float m_fadeTime = 0.0f;
  float m_fadeAlpha = 0.0f;
  uint8_t m_tapMode = 0;
  uint32_t m_perkId = 0;
  uint8_t m_drawLayerBase = 0;
  uint8_t m_hasFollowUp = 0;
  PopupSlot m_followUp;
  bool m_blockedInput = false;
  UiControl* m_children[kChildren] = {};
  UiButtonDefault m_acknowledgeButton;
  const GameValueEntry* m_tapToContinueAlpha = nullptr;
};
