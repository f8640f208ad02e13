// op_perk_info: the perk card, its fade in and out, and the pop-up it hands back.
#include "overlays/op_perk_info.h"

#include "base/text/kt_hash.h"
#include "framework/database/driver_database_entries.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "overlays/overlay_helpers.h"
#include "overlays/overlay_page_manager.h"
#include "progression/perks/perk_catalogues.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_system.h"

#include <algorithm>

// Shows one perk's card over the current page and takes it away again. showPerk stores the perk,
// the layer base and any pop-up to restore, then starts the transition; activate fills the
// controls from that stored state, and update times the fade in, the active stay and the fade out.
// Tap mode, chosen during a race, closes on a touch, the select action or a timeout, while the
// other layout waits for its button. Once the fade out is complete, the stored pop-up is queued
// again.
OVERLAY_DEFINE_TYPE(OP_PerkInfo);

namespace {
// A name's position is its index in m_children, and child() is called with Child enumerators, so
// the two orders must agree.
const UiPageName kPerkInfoChildren[OP_PerkInfo::kChildren] = {
    uiPageName("screen_fade"), uiPageName("skip_string"), uiPageName("root_anim"), uiPageName("root_node"),
    uiPageName("bg_top_right_border"), uiPageName("bg_top_mid_border"), uiPageName("bg_top_left_border"),
    uiPageName("bg_bottom_right_border"), uiPageName("bg_bottom_mid_border"), uiPageName("bg_bottom_left_border"),
    uiPageName("bg_layer"), uiPageName("panel_left"), uiPageName("panel_right"), uiPageName("panel_long"),
    uiPageName("panel_tint"), uiPageName("panel_info_divider"), uiPageName("panel_desc"), uiPageName("panel_desc_tint"),
    uiPageName("perk_icon"), uiPageName("perk_title"), uiPageName("perk_desc"), uiPageName("perk_rarity"),
    uiPageName("perk_powerup1"), uiPageName("perk_powerup2"), uiPageName("perk_powerup3"),
    uiPageName("perk_level1text"), uiPageName("perk_level1icon"), uiPageName("perk_level2text"),
    uiPageName("perk_level2icon"), uiPageName("perk_level3text"), uiPageName("perk_level3icon"),
    uiPageName("main_button"),
};

// Indexed by the perk's Rarity, 0 to 3; showPerkDetails checks the range before it reads.
const char* const kRarityKeys[4] = {"lng_perk_rarity_common", "lng_perk_rarity_uncommon", "lng_perk_rarity_rare",
                                    "lng_perk_rarity_superare"};
// The gestures that close the card in tap mode. preUpdate passes the length 7 by hand, so it
// changes with this list.
const int32_t kAnyTouch[7] = {UiInput::kPressing, UiInput::kHeld,    UiInput::kTap,        UiInput::kDoubleTap,
                              UiInput::kHeldReleased, UiInput::kPanning, UiInput::kPanReleased};

void showChild(UiControl* control, bool shown) {
  if (control != nullptr) control->setShown(shown ? 1 : 0);
}

// Control schemes 4 and 5 select the button prompt. Without a lead player the scheme is -1 and the
// tap prompt is used.
bool gamePadInUse() {
  const Player* lead = UiCommon::getLeadPlayer();
  const int32_t scheme = lead != nullptr ? lead->getControlScheme() : -1;
  return scheme == 4 || scheme == 5;
}
} // namespace

OP_PerkInfo::OP_PerkInfo(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name),
      m_acknowledgeButton(this, 0, 0, "lng_acknowledge", true, false, false) {
  setTransition(0, 0);  // the fade is timed here
  setChildTable(kChildren, m_children, kPerkInfoChildren);
}

void OP_PerkInfo::loadTweakables() {
  m_tapToContinueAlpha = GameValueDatabase::findValue("ui.op_results.tapToContinueAlpha");
}

// The button's control and any pending pop-up are dropped before the base shuts the page down.
void OP_PerkInfo::shutdown() {
  m_acknowledgeButton.setControl(nullptr);
  m_followUp.clear();
  OverlayPage::shutdown();
}

// The prompt fades with the card: a fade of 0.5 and a tweaked alpha of 0.8 give 0.4. If the
// tweakable is missing the result is 0 and the prompt stays invisible.
float OP_PerkInfo::tapAlpha() const {
  const float alpha = m_tapToContinueAlpha != nullptr && m_tapToContinueAlpha->value != nullptr
                          ? GameValueFloat::readNumber(m_tapToContinueAlpha->value, 0.0f)
                          : 0.0f;
  return m_fadeAlpha * alpha;
}

// The mode and layer base are stored before transitionOn because activate reads both. A perk id of
// 0 shows nothing and leaves a follow-up stored earlier as it was.
void OP_PerkInfo::showPerk(uint32_t perkId, const PopupSlot* followUp, uint8_t drawLayerBase) {
  m_perkId = perkId;
  m_drawLayerBase = drawLayerBase;
  const UiSystem* ui = getOverlayManager() != nullptr ? getOverlayManager()->getUiSystem() : nullptr;
  m_tapMode = ui != nullptr && ui->getUiPhase() == UiSystem::kRace ? 1 : 0;
  if (perkId == 0) return;
  // Copied into the page, since it is needed only after the fade out, long after this call has
  // returned. The other branch clears one left by an earlier card.
  if (followUp != nullptr) m_followUp = *followUp, m_hasFollowUp = 1;
  else m_followUp.clear(), m_hasFollowUp = 0;
  transitionOn(-1, 1);
}

// The closing cue belongs to a card that is coming up or standing, so a repeated call during the
// fade out does not play it again.
void OP_PerkInfo::transitionOff(int32_t nextPage, uint8_t parameter) {
  if (getState() == kOn || getState() == kActive) {
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue290();
  }
  OverlayPage::transitionOff(nextPage, parameter);
}

void OP_PerkInfo::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue289();
  m_fadeTime = 0.0f, m_fadeAlpha = 0.0f;
  // Starting from everything hidden means only the children shown below appear, and nothing stays
  // from a previous card or from the other layout.
  for (UiControl* control : m_children) showChild(control, false);
  const bool tap = m_tapMode != 0;
  if (UiControl* fade = child(kScreenFade)) fade->setAlpha(m_fadeAlpha), fade->setShown(1);
  if (UiControl* skip = child(kSkipString)) {
    skip->setText(gamePadInUse() ? "lng_press_a_to_continue" : "lng_tap_to_continue_short", true);
    skip->setAlpha(tapAlpha());
    skip->setShown(tap ? 1 : 0);
  }
  if (UiControl* root = child(kRootAnim)) root->setAnimationFrame(m_fadeTime), root->setAlpha(m_fadeAlpha), root->setShown(1);
  showChild(child(kRootNode), true);
  showChild(child(kPanelLeft), tap);
  showChild(child(kPanelRight), tap);
  showChild(child(kPanelLong), !tap);
  showChild(child(kPanelTint), !tap);
  showChild(child(kPanelInfoDivider), true);
  showChild(child(kPanelDesc), true);
  showPerkDetails();
  setLayers();
  m_acknowledgeButton.setShown(!tap);
  m_acknowledgeButton.setDrawLayer(uint8_t(m_drawLayerBase + 2));
  // The cast gives null when the child is missing or is not a button, the same value deactivate
  // passes to detach the control.
  m_acknowledgeButton.setControl(dynamic_cast<UiControlButton*>(child(kMainButton)));
  // Menu input stays blocked while the card is up. The flag lets deactivate release the block only
  // if this page took it, and only once.
  MenuPageHistory::instance().setInputBlock(1);
  m_blockedInput = true;
}

// Works without a description too: an unknown perk gets empty texts, rarity frame 0 and no level
// rows, so nothing from the last card remains.
void OP_PerkInfo::showPerkDetails() {
  const PerkDescription* perk = PerkDatabase::findDescription(m_perkId);
  if (UiControl* icon = child(kPerkIcon)) icon->setPerkById(m_perkId, false), icon->setShown(1);
  const PerkClass* perkClass = perk != nullptr ? perk->getPerkClass() : nullptr;
  if (UiControl* title = child(kPerkTitle)) title->setText(perkClass != nullptr ? perkClass->LocName : "", true), title->setShown(1);
  if (UiControl* desc = child(kPerkDesc)) desc->setText(perk != nullptr ? perk->LocDesc : "", true), desc->setShown(1);
  if (UiControl* rarity = child(kPerkRarity)) {
    const int32_t level = perk != nullptr ? perk->Rarity : -1;
    const bool known = level >= 0 && level < 4;
    rarity->setText(known ? kRarityKeys[level] : "", known);
    // Each rarity sits 10/60 further along the animation: 1 gives about 0.167 and 3 gives 0.5.
    rarity->setAnimationFrame(known ? float(level) * 10.0f / 60.0f : 0.0f);
    rarity->setShown(1);
  }
  UiControl* const powerups[3] = {child(kPerkPowerup1), child(kPerkPowerup2), child(kPerkPowerup3)};
  overlay_helpers::showPerkPowerups(perk, powerups);
  // At most three rows exist, so further bullets are left out. A null perk gives 0 levels, which
  // also keeps the loop from reading perk->bullets.
  const int32_t levels = perk != nullptr ? std::min<int32_t>(perk->bulletCount, 3) : 0;
  const Child lines[3][2] = {{kPerkLevel1Text, kPerkLevel1Icon}, {kPerkLevel2Text, kPerkLevel2Icon}, {kPerkLevel3Text, kPerkLevel3Icon}};
  for (int32_t i = 0; i < 3; ++i) {
    const bool shown = i < levels;
    if (UiControl* text = child(lines[i][0]); text != nullptr && shown) text->setText(perk->bullets[i], true);
    showChild(child(lines[i][0]), shown);
    showChild(child(lines[i][1]), shown);
  }
}

// Stacks the card in five layers from the fade at the base to the description at base + 4. The
// values are cut to uint8_t, so the base must not exceed 251: 254 + 4 would wrap to 2.
void OP_PerkInfo::setLayers() {
  const int32_t base = m_drawLayerBase;
  const auto layer = [this](Child c, int32_t value) {
    if (UiControl* control = child(c)) control->setDrawLayer(uint8_t(value));
  };
  layer(kScreenFade, base);
  for (Child c : {kSkipString, kBgTopRightBorder, kBgTopMidBorder, kBgTopLeftBorder, kBgBottomRightBorder, kBgBottomMidBorder,
                  kBgBottomLeftBorder, kBgLayer, kPanelLeft, kPanelRight, kPanelLong, kPanelTint})
    layer(c, base + 1);
  for (Child c : {kPanelInfoDivider, kPanelDesc, kPerkIcon, kPerkTitle}) layer(c, base + 2);
  for (Child c : {kPanelDescTint, kPerkRarity, kPerkPowerup1, kPerkPowerup2, kPerkPowerup3, kPerkLevel1Text,
                  kPerkLevel1Icon, kPerkLevel2Text, kPerkLevel2Icon, kPerkLevel3Text, kPerkLevel3Icon})
    layer(c, base + 3);
  layer(kPerkDesc, base + 4);
}

// The stored pop-up is deliberately left alone, because update reads it after the transition off
// has completed.
void OP_PerkInfo::deactivate(int32_t nextPage, uint8_t parameter) {
  if (m_blockedInput) MenuPageHistory::instance().setInputBlock(0), m_blockedInput = false;
  m_acknowledgeButton.setShown(false);
  m_acknowledgeButton.setControl(nullptr);
  for (UiControl* control : m_children) showChild(control, false);
  m_perkId = 0;
  OverlayPage::deactivate(nextPage, parameter);
}

// Only the active state listens, so a touch made during the fade in does not close the card before
// it has been seen.
void OP_PerkInfo::preUpdate() {
  OverlayPage::preUpdate();
  if (getState() != kActive) return;
  UiInput* input = getInput();
  if (m_tapMode == 0) {
    if (m_acknowledgeButton.update() == m_acknowledgeButton.getButtonId()) transitionOff(-1, 1);
    return;
  }
  UiTouch touch;
  if (input != nullptr && (input->isActionTriggered(UiInput::kSelect, -1) || input->findTouchOfPhases(kAnyTouch, 7, touch, true)))
    transitionOff(-1, 1);
}

// The card's own alpha rises twice as fast as the backdrop's: at 0.25 s the backdrop is at 0.5 and
// the card already at 1. In reverse, the card stays opaque until the last 0.25 s. The animation
// frame follows the same time, so it plays backwards on the way out.
void OP_PerkInfo::drawFade() {
  m_fadeAlpha = 2.0f * m_fadeTime;
  if (UiControl* fade = child(kScreenFade)) fade->setAlpha(m_fadeAlpha);
  if (UiControl* skip = child(kSkipString)) skip->setAlpha(tapAlpha());
  if (UiControl* root = child(kRootAnim))
    root->setAlpha(std::min(1.0f, std::max(0.0f, 2.0f * m_fadeAlpha))), root->setAnimationFrame(m_fadeTime);
}

void OP_PerkInfo::update(float dt) {
  OverlayPage::update(dt);
  const bool popupUp = getOverlayManager() != nullptr && getOverlayManager()->isPopupShown();
  switch (getState()) {
    case kOn:
      // the card waits for the pop-up to leave the screen
      if (popupUp) return;
      addStateTime(dt);
      m_fadeTime = std::min(getStateTime(), kFadeSeconds);
      drawFade();
      if (getStateTime() >= kFadeSeconds) setState(kActive);
      return;
    case kOff: {
      addStateTime(dt);
      // Counts down from the full fade length, so drawFade serves both directions.
      m_fadeTime = std::max(0.0f, kFadeSeconds - getStateTime());
      drawFade();
      if (m_fadeTime > 0.0f) return;
      onTransitionOffComplete();
      if (m_hasFollowUp == 0) return;
      // the pop-up the card interrupted comes back
      m_hasFollowUp = 0;
      // The flag and the member are cleared before queuing, so the pop-up is handed back once, and
      // a follow-up stored while queuePopup runs would not be wiped afterwards.
      const PopupSlot followUp = m_followUp;
      m_followUp.clear();
      if (getOverlayManager() != nullptr) getOverlayManager()->queuePopup(followUp);
      return;
    }
    case kActive:
      m_fadeAlpha = 1.0f;
      // a pop-up coming up takes the screen: the card goes for good
      if (popupUp) {
        transitionOff(-1, 1);
        return;
      }
      // The button layout has no timeout and stays until acknowledged or until a pop-up takes the
      // screen.
      if (m_tapMode == 0) return;
      addStateTime(dt);
      if (getStateTime() >= kTapModeSeconds) transitionOff(-1, 1);
      return;
    default:
      m_fadeAlpha = 0.0f;
      return;
  }
}
