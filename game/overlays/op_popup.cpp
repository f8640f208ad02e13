// op_popup: the pop-up queue and the life of a request on screen.
#include "overlays/op_popup.h"

#include "base/core/kt_log.h"
#include "camera_audio/audio/ui_audio_cues.h"
#include "overlays/overlay_page_manager.h"
#include "overlays/popup_layout_standard.h"
#include "base/text/kt_hash.h"
#include "framework/game_service_stand_ins.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_control.h"

#include <algorithm>
#include <utility>

OVERLAY_DEFINE_TYPE(OP_Popup);

namespace {
#define CHILD(text) UiPageName{text, KtHash::djb2(text)}
const UiPageName kPopupChildren[OP_Popup::kChildren] = {
    CHILD("background"), CHILD("root_anim"), CHILD("root_std"), CHILD("root_vip"), CHILD("root_offer"),
    CHILD("root_unlock"), CHILD("root_retry"), CHILD("root_energy"), CHILD("root_skip"), CHILD("root_dlc"),
    CHILD("panel_top"), CHILD("panel_middle"), CHILD("panel_bottom"), CHILD("panel_wide_top"),
    CHILD("panel_wide_middle"), CHILD("panel_wide_bottom"), CHILD("panel_tint"), CHILD("panel_tint_wide"),
    CHILD("middle_anim"), CHILD("middle_top"), CHILD("middle_bottom"), CHILD("top_root"), CHILD("top_text"),
    CHILD("top_text_wide"), CHILD("mid_text"), CHILD("low_text"), CHILD("top_sub_text"), CHILD("top_sub_text_wide"),
    CHILD("large_sub_text"), CHILD("top_icon"), CHILD("mid_icon"), CHILD("item_text"), CHILD("item_pill"),
    CHILD("item_price"), CHILD("item_resource_icon"), CHILD("bottom_root"), CHILD("button_long_bottom"),
    CHILD("button_long_middle"), CHILD("button_long_top"), CHILD("button_long_bottom_gems"),
    CHILD("button_long_middle_gems"), CHILD("button_long_top_gems"), CHILD("button_short_middle"),
    CHILD("button_short_left"), CHILD("button_short_right"), CHILD("button_short_middle_gems"),
    CHILD("button_short_left_gems"), CHILD("button_short_right_gems"), CHILD("shop_left_root"),
    CHILD("shop_middle_root"), CHILD("shop_right_root"), CHILD("button_shop_left"), CHILD("button_shop_middle"),
    CHILD("button_shop_right"), CHILD("shop_item_left"), CHILD("shop_item_middle"), CHILD("shop_item_right"),
    CHILD("button_square_left"), CHILD("button_square_right"), CHILD("node_shop_button_left_bottom"),
    CHILD("node_shop_button_middle_bottom"), CHILD("node_shop_button_right_bottom"),
    CHILD("node_shop_button_left_top"), CHILD("node_shop_button_middle_top"), CHILD("node_shop_button_right_top"),
    CHILD("node_shop_two_button_left_bottom"), CHILD("node_shop_two_button_right_bottom"),
    CHILD("node_shop_two_button_left_top"), CHILD("node_shop_two_button_right_top"), CHILD("node_square_top_left"),
    CHILD("node_square_top_right"), CHILD("node_square_bottom_left"), CHILD("node_square_bottom_right"),
    CHILD("button_large_left"), CHILD("button_large_right"), CHILD("perk_01"), CHILD("perk_02"), CHILD("perk_03"),
    CHILD("perk_04"), CHILD("perk_05"), CHILD("perk_06"), CHILD("perk_01_pos"), CHILD("perk_02_pos"),
    CHILD("perk_03_pos"), CHILD("perk_04_pos"), CHILD("perk_05_pos"), CHILD("perk_06_pos"), CHILD("perk_text"),
    CHILD("perk_pos_y_1"), CHILD("perk_pos_y_2"), CHILD("perk_pos_x_2_1"), CHILD("perk_pos_x_2_2"),
    CHILD("perk_pos_x_3_1"), CHILD("perk_pos_x_3_2"), CHILD("perk_pos_x_3_3"), CHILD("spinner"), CHILD("spinner_alt"),
    CHILD("licence"), CHILD("event_flag_1"), CHILD("event_flag_2"), CHILD("event_flag_3"),
    CHILD("string_perk_current_left"), CHILD("string_perk_current_right"), CHILD("string_perk_max_left"),
    CHILD("string_perk_max_right"), CHILD("carousel_root"), CHILD("carousel_title"), CHILD("carousel_arrow_left"),
    CHILD("carousel_arrow_right"), CHILD("single_perk_icon"), CHILD("single_perk_text"),
    CHILD("single_perk_arrow_left"), CHILD("single_perk_arrow_right"), CHILD("single_perk_arrow_left_icon"),
    CHILD("single_perk_arrow_right_icon"), CHILD("single_perk_text_num"), CHILD("single_perk_text_total"),
    CHILD("single_perk_text_divider"), CHILD("single_perk_button"), CHILD("single_perk_background"),
    CHILD("vip_text_header1"), CHILD("vip_text_header2"), CHILD("vip_text_header3"), CHILD("vip_text_body1"),
    CHILD("vip_text_body2"), CHILD("vip_text_body3"), CHILD("vip_text_how_header"), CHILD("vip_text_how_body"),
    CHILD("vip_text_xp"), CHILD("vip_button_cancel"), CHILD("vip_button_accept"), CHILD("vip_button_ok"),
    CHILD("vip_panel"), CHILD("vip_panel_inside"), CHILD("vip_panel_how"), CHILD("vip_panel_short"),
    CHILD("vip_panel_inside_short"), CHILD("vip_panel_how_short"), CHILD("vip_panel_stars"),
    CHILD("vip_panel_plus_icon"), CHILD("vip_panel_image_1"), CHILD("vip_panel_image_2"), CHILD("vip_panel_badge"),
    CHILD("vip_panel_sparkles"), CHILD("vip_panel_dot1_on"), CHILD("vip_panel_dot2_on"), CHILD("vip_panel_dot3_on"),
    CHILD("vip_panel_dot4_on"), CHILD("vip_panel_dot5_on"), CHILD("vip_panel_dot1_off"), CHILD("vip_panel_dot2_off"),
    CHILD("vip_panel_dot3_off"), CHILD("vip_panel_dot4_off"), CHILD("vip_panel_dot5_off"), CHILD("offer_text_title"),
    CHILD("offer_text_timer"), CHILD("offer_text_header1"), CHILD("offer_text_header2"), CHILD("offer_text_header3"),
    CHILD("offer_text_body1"), CHILD("offer_text_body2"), CHILD("offer_text_body3"), CHILD("offer_text_coins_free"),
    CHILD("offer_text_was"), CHILD("offer_text_now"), CHILD("offer_text_was_price"), CHILD("offer_text_now_price"),
    CHILD("offer_text_currency"), CHILD("offer_text_sticker_large"), CHILD("offer_text_sticker_small"),
    CHILD("offer_sticker"), CHILD("offer_button_cancel"), CHILD("offer_button_accept"), CHILD("offer_panel"),
    CHILD("offer_panel_inside"), CHILD("offer_panel_image"), CHILD("offer_panel_items"), CHILD("offer_panel_bottom"),
    CHILD("offer_panel_plus_icon"), CHILD("offer_panel_usual_price"), CHILD("offer_panel_free"),
    CHILD("offer_panel_strikethrough"), CHILD("offer_panel_vip"), CHILD("offer_panel_vip_badge"),
    CHILD("offer_panel_pill_was"), CHILD("offer_panel_pill_now"), CHILD("unlock_panel_top"),
    CHILD("unlock_panel_mid"), CHILD("unlock_panel_bottom"), CHILD("unlock_panel_tint"), CHILD("unlock_panel_inset"),
    CHILD("unlock_panel_rays"), CHILD("unlock_panel_star"), CHILD("unlock_panel_driver"),
    CHILD("unlock_button_select"), CHILD("unlock_text_title"), CHILD("unlock_text_body1"), CHILD("unlock_text_body2"),
    CHILD("unlock_text_versus"), CHILD("unlock_text_stars"), CHILD("unlock_text_unlock"), CHILD("retry_panel_top"),
    CHILD("retry_panel_mid"), CHILD("retry_panel_bottom"), CHILD("retry_panel_tint"), CHILD("retry_panel_inset"),
    CHILD("retry_button_select"), CHILD("retry_button_cancel"), CHILD("retry_offer_inset"),
    CHILD("retry_offer_equals"), CHILD("retry_offer_strikethrough"), CHILD("retry_offer_icon"),
    CHILD("retry_offer_text"), CHILD("retry_offer_text_price"), CHILD("retry_bonus_1"), CHILD("retry_bonus_2"),
    CHILD("retry_bonus_3"), CHILD("retry_bonus_1_icon"), CHILD("retry_bonus_2_icon"), CHILD("retry_bonus_3_icon"),
    CHILD("retry_bonus_1_border"), CHILD("retry_bonus_2_border"), CHILD("retry_bonus_3_border"),
    CHILD("retry_bonus_1_frame"), CHILD("retry_bonus_2_frame"), CHILD("retry_bonus_3_frame"),
    CHILD("retry_bonus_1_empty"), CHILD("retry_bonus_2_empty"), CHILD("retry_bonus_3_empty"), CHILD("retry_plus_1"),
    CHILD("retry_plus_2"), CHILD("retry_plus_3"), CHILD("retry_null_1"), CHILD("retry_null_2"), CHILD("retry_null_3"),
    CHILD("retry_null_4"), CHILD("retry_null_5"), CHILD("retry_null_middle"), CHILD("retry_title"),
    CHILD("retry_sticker_reduced"), CHILD("retry_sticker_reduced_large"), CHILD("retry_sticker_reduced_small"),
    CHILD("retry_sticker_reduced_icon"), CHILD("retry_sticker_free"), CHILD("retry_sticker_free_large"),
    CHILD("retry_sticker_free_small"), CHILD("retry_sticker_free_icon"), CHILD("energy_panel_top"),
    CHILD("energy_panel_mid"), CHILD("energy_panel_bottom"), CHILD("energy_panel_tint"),
    CHILD("energy_panel_top_short"), CHILD("energy_panel_mid_short"), CHILD("energy_panel_bottom_short"),
    CHILD("energy_panel_tint_short"), CHILD("energy_position1"), CHILD("energy_position2"),
    CHILD("energy_text_title"), CHILD("energy_text_body"), CHILD("energy_button_cancel"),
    CHILD("energy_option1_panel"), CHILD("energy_option1_icon"), CHILD("energy_option2_panel"),
    CHILD("energy_option2_icon"), CHILD("energy_option3_panel"), CHILD("energy_option3_icon"),
    CHILD("energy_option3_gem_icon"), CHILD("energy_option3_gem_text"), CHILD("energy_option3_energy_base"),
    CHILD("energy_option3_energy_dots"), CHILD("skip_panel_top"), CHILD("skip_panel_mid"), CHILD("skip_panel_bottom"),
    CHILD("skip_panel_tint"), CHILD("skip_panel_inset"), CHILD("skip_text_body"), CHILD("skip_text_current"),
    CHILD("skip_button_skip"), CHILD("skip_button_cancel"), CHILD("skip_level_current"), CHILD("skip_level_next"),
    CHILD("skip_level_bar_inner"), CHILD("skip_level_bar_highlight"), CHILD("skip_level_bar_outer"),
    CHILD("skip_level_pip1_base"), CHILD("skip_level_pip2_base"), CHILD("skip_level_pip3_base"),
    CHILD("skip_level_pip4_base"), CHILD("skip_level_pip5_base"), CHILD("skip_level_pip6_base"),
    CHILD("skip_level_pip1_star"), CHILD("skip_level_pip2_star"), CHILD("skip_level_pip3_star"),
    CHILD("skip_level_pip4_star"), CHILD("skip_level_pip5_star"), CHILD("skip_level_pip6_star"),
    CHILD("skip_level_bar_node_empty"), CHILD("skip_level_bar_node_full"), CHILD("skip_level_bar"),
    CHILD("skip_level_bar_std"), CHILD("skip_level_bar_glow"), CHILD("dlc_panel"), CHILD("dlc_panel_inside"),
    CHILD("dlc_panel_how"), CHILD("dlc_panel_ribbon"), CHILD("dlc_panel_stars"), CHILD("dlc_panel_tracks"),
    CHILD("dlc_panel_driver1"), CHILD("dlc_panel_driver2"), CHILD("dlc_text_title"), CHILD("dlc_text_body1"),
    CHILD("dlc_text_body2"), CHILD("dlc_text_body2_long"), CHILD("dlc_text_unlock"), CHILD("dlc_text_unlock_long"),
    CHILD("dlc_button_left"), CHILD("dlc_button_right"),
};
#undef CHILD
} // namespace

PopupSlot::PopupSlot(const PopupSlot& other) : request(other.request) { *this = other; }

PopupSlot& PopupSlot::operator=(const PopupSlot& other) {
  if (this == &other) return *this;
  inUse = other.inUse, answered = other.answered, cancelled = other.cancelled, result = other.result;
  request = other.request;
  keepTexts(other.request);
  return *this;
}

void PopupSlot::keepTexts(const UiPopupRequest& from) {
  const auto keep = [](std::string& copy, const char* text, const char*& pointer) {
    copy = text != nullptr ? text : "";
    pointer = text != nullptr ? copy.c_str() : nullptr;
  };
  keep(titleKey, from.textKey, request.textKey);
  keep(iconName, from.iconName, request.iconName);
  for (int32_t i = 0; i < 3; ++i) keep(iconParams[i], from.iconParams[i], request.iconParams[i]);
}

void PopupSlot::clear() { *this = PopupSlot(); }

OP_Popup::OP_Popup(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name),
      m_list(allocator, UiListOptions{true, true, true, false, true, 1, true, true, false, false, true}),
      m_plainButtons{{this, 0, 0, nullptr, false, false, false}, {this, 1, 0, nullptr, false, false, false},
                     {this, 2, 0, nullptr, false, false, false}},
      m_shopButtons{{this, 0, 0, nullptr, false, false, false}, {this, 1, 0, nullptr, false, false, false},
                    {this, 2, 0, nullptr, false, false, false}},
      m_squareButtons{{this, 0, nullptr, nullptr, false}, {this, 1, nullptr, nullptr, false}},
      m_largeButtons{{this, 3}, {this, 4}},
      m_arrowButtons{{this, 0}, {this, 1}},
      m_perkButtons{{this, 0}, {this, 1}, {this, 2}, {this, 3}, {this, 4}, {this, 5}} {
  setTransition(0, 0);  // the intro and outro are timed here
  setChildTable(kChildren, m_children, kPopupChildren);
  releaseButtons();
}

OP_Popup::~OP_Popup() { destroyPerkRows(); }

PopupLayoutKind OP_Popup::layoutForKind(int32_t kind) {
  switch (kind) {
    case 8: return PopupLayoutKind::kVip;
    case 9: return PopupLayoutKind::kWelcomePack;
    case 11: case 12: case 13: return PopupLayoutKind::kBoss;
    case 15: case 16: return PopupLayoutKind::kRetry;
    case 17: case 18: return PopupLayoutKind::kEnergy;
    case 22: return PopupLayoutKind::kSkipLevel;
    case 24: return PopupLayoutKind::kChampionships;
    default: return PopupLayoutKind::kStandard;
  }
}

void OP_Popup::shutdown() {
  releaseButtons();
  for (Slot& slot : m_slots) slot.clear();
  m_overflow.clear();
  m_overflow.shrink_to_fit();
  OverlayPage::shutdown();
}

void OP_Popup::loadTweakables() {
  m_introStart = GameValueDatabase::findValue("ui.op_popups.introStartFrame");
  m_introEnd = GameValueDatabase::findValue("ui.op_popups.introEndFrame");
  m_introSpeed = GameValueDatabase::findValue("ui.op_popups.introAnimSpeed");
  static const char* const kPanelFrames[8] = {
      "ui.op_popups.panelFrameClosed", "ui.op_popups.panelFrame7",  "ui.op_popups.panelFrame15",
      "ui.op_popups.panelFrame25",     "ui.op_popups.panelFrame50", "ui.op_popups.panelFrame75",
      "ui.op_popups.panelFrame85",     "ui.op_popups.panelFrameOpen"};
  for (int32_t i = 0; i < 8; ++i) m_panelFrames[i] = GameValueDatabase::findValue(kPanelFrames[i]);
  m_perkSelectedScale = GameValueDatabase::findValue("ui.op_popups.perkSelectedScale");
  m_perkSelectedSpeed = GameValueDatabase::findValue("ui.op_popups.perkSelectedSpeed");
}

void OP_Popup::onUiInit() {
  KtUIModule* module = getUiModule();
  if (module == nullptr) return;
  const KtErrorCode code = PopupControls::registerPools(*module);
  if (code != 0) KtLog::outputArgs("GAME", "op_popup: the pop-up controls did not register (%d)\n", int(code));
}

float OP_Popup::readFloat(const GameValueEntry* entry) {
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
}

float OP_Popup::frameSeconds(const GameValueEntry* entry) const {
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) / 60.0f : 0.0f;
}

void OP_Popup::queueFromMessage(const UiPopupRequest& request) {
  Slot slot;
  slot.inUse = 1;
  slot.request = request;
  // the poster may free its texts once posted: the slot keeps its own copies
  slot.keepTexts(request);
  enqueue(slot);
}

void OP_Popup::queueRequest(const Slot& slot) {
  Slot copy = slot;
  copy.inUse = 1;
  enqueue(copy);
}

void OP_Popup::enqueue(const Slot& slot) {
  const int32_t kind = slot.request.contentKind;
  if (kind == kUniqueKind && isKindQueued(kind)) return;  // one at a time
  int32_t free = -1;
  for (int32_t i = 0; i < kSlots && free < 0; ++i)
    if (m_slots[i].inUse == 0) free = i;
  if (free < 0) {
    // never dropped: it waits behind the queue in order
    m_overflow.push_back(slot);
    KtLog::outputArgs("GAME", "op_popup: %u requests wait behind the queue\n", unsigned(m_overflow.size()));
    return;
  }
  m_slots[free] = slot;
  sortQueue(frontOnScreen());
  // pre-empt only an unanswered front that has a slot to come back to
  if (m_slots[0].inUse != 0 && m_slots[1].inUse != 0 && m_slots[1].request.priority < m_slots[0].request.priority &&
      m_slots[0].answered == 0 && freeWaitingSlot() >= 0 && (getState() == kOn || getState() == kActive))
    transitionOff(-1, 1);
}

int32_t OP_Popup::freeWaitingSlot() const {
  for (int32_t i = 1; i < kSlots; ++i)
    if (m_slots[i].inUse == 0) return i;
  return -1;
}

void OP_Popup::sortQueue(bool keepFront) {
  for (bool changed = true; changed;) {
    changed = false;
    for (int32_t i = keepFront ? 1 : 0; i + 1 < kSlots; ++i) {
      Slot& lower = m_slots[i];
      Slot& upper = m_slots[i + 1];
      if (upper.inUse == 0) continue;
      if (lower.inUse == 0) {
        lower = upper, upper.clear(), changed = true;
      } else if (upper.request.priority < lower.request.priority) {
        std::swap(lower, upper), changed = true;
      }
    }
  }
}

void OP_Popup::pullOverflow(bool keepFront) {
  while (!m_overflow.empty()) {
    int32_t free = -1;
    for (int32_t i = 0; i < kSlots && free < 0; ++i)
      if (m_slots[i].inUse == 0) free = i;
    if (free < 0) return;
    m_slots[free] = m_overflow.front();
    m_overflow.erase(m_overflow.begin());
    sortQueue(keepFront && free != 0);
  }
}

bool OP_Popup::isKindQueued(int32_t kind) const {
  for (const Slot& slot : m_slots)
    if (slot.inUse != 0 && slot.request.contentKind == kind) return true;
  for (const Slot& slot : m_overflow)
    if (slot.request.contentKind == kind) return true;
  return false;
}

void OP_Popup::cancelKind(int32_t kind) {
  bool cleared = false;
  for (int32_t i = 1; i < kSlots; ++i)
    if (m_slots[i].inUse != 0 && m_slots[i].request.contentKind == kind) m_slots[i].clear(), cleared = true;
  std::erase_if(m_overflow, [kind](const Slot& slot) { return slot.request.contentKind == kind; });
  Slot& front = m_slots[0];
  if (front.inUse != 0 && front.request.contentKind == kind && getState() == kActive && front.answered == 0) {
    front.answered = 1, front.cancelled = 1;
    transitionOff(-1, 1);
  }
  if (cleared) sortQueue(frontOnScreen()), pullOverflow(frontOnScreen());
}

void OP_Popup::cancelAll() {
  bool cleared = false;
  for (int32_t i = 1; i < kSlots; ++i)
    if (m_slots[i].inUse != 0) m_slots[i].clear(), cleared = true;
  m_overflow.clear();
  Slot& front = m_slots[0];
  if (front.inUse != 0 && getState() == kActive && front.answered == 0) {
    // no button was pressed: the close callback must not read a stale result as the first button
    front.answered = 1, front.result = -1;
    transitionOff(-1, 1);
  }
  if (cleared) sortQueue(frontOnScreen());
}

void OP_Popup::closeFront(int32_t result) {
  Slot& front = m_slots[0];
  if (front.inUse == 0 || front.answered != 0 || getState() != kActive) return;
  front.answered = 1, front.result = result;
  transitionOff(-1, 1);
}

void OP_Popup::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  Slot& front = m_slots[0];
  if (front.request.blockMenuInput != 0) MenuPageHistory::instance().setInputBlock(1), m_blockedInput = true;
  if (front.request.argumentFlag != 0) {
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playPopupCue269();
  }
  if (front.inUse != 0 && !front.request.showCallback.isEmpty()) front.request.showCallback(0);
  m_drawLayerBase = 48;
  m_animFrame = frameSeconds(m_introStart);
  m_animProgress = 0.0f, m_countProgress = 0.0f;
  liftCurrency();
  for (UiControl* control : m_children)
    if (control != nullptr) control->setShown(0);
  if (UiControl* background = child(PopupChild::kBackground))
    background->setAlpha(m_animProgress), background->setShown(1), background->setDrawLayer(m_drawLayerBase);
  if (UiControl* root = child(PopupChild::kRootAnim)) root->setAnimationFrame(m_animFrame), root->setShown(1);
  const bool standard = layoutForKind(front.request.contentKind) == PopupLayoutKind::kStandard;
  if (standard) PopupLayoutStandard::buildContent(*this);
  releaseButtons();
  if (standard) PopupLayoutStandard::bindButtons(*this), PopupLayoutStandard::finishLayout(*this);
}

void OP_Popup::deactivate(int32_t nextPage, uint8_t parameter) {
  releaseButtons();
  for (UiControl* control : m_children)
    if (control != nullptr) control->setShown(0);
  restoreCurrency();
  Slot front = m_slots[0];  // the callbacks may queue or cancel
  if (m_blockedInput) MenuPageHistory::instance().setInputBlock(0), m_blockedInput = false;
  m_slots[0].clear();
  if (front.inUse != 0 && front.answered == 0) {
    // pre-empted: back into the queue to be shown again
    const int32_t free = freeWaitingSlot();
    if (free >= 0) m_slots[free] = front;
    else m_overflow.insert(m_overflow.begin(), front);
  }
  sortQueue(false);
  pullOverflow(false);
  OverlayPage::deactivate(nextPage, parameter);
  if (front.inUse != 0 && front.answered != 0 && front.cancelled == 0 && !front.request.secondCallback.isEmpty()) {
    UiPopupButtonAnswer answer;
    answer.result = front.result;
    front.request.secondCallback(&answer);
  }
}

void OP_Popup::showTitle(const KtSharedString& text) {
  const UiPopupRequest& front = m_slots[0].request;
  Child target = front.param1 != 0 ? PopupChild::kTopTextWide : PopupChild::kTopText;
  if ((front.flags & kFlagTitleMiddle) != 0) target = PopupChild::kMidText;
  else if ((front.flags & kFlagTitleLow) != 0) target = PopupChild::kLowText;
  for (Child title : {PopupChild::kTopText, PopupChild::kTopTextWide, PopupChild::kMidText, PopupChild::kLowText}) {
    UiControl* control = child(title);
    if (control == nullptr) continue;
    if (title == target) control->setText(text.c_str(), false), control->setShown(1);
    else if (!(title == PopupChild::kLowText && (front.flags & kFlagBodyLow) != 0)) control->setText("", false), control->setShown(0);
  }
}

void OP_Popup::showBody() {
  const UiPopupRequest& front = m_slots[0].request;
  UiControl* large = child(PopupChild::kLargeSubText);
  if (large != nullptr) {
    if ((front.flags & kFlagBodyLarge) != 0) large->setText(front.secondText.c_str(), false), large->setShown(1);
    else large->setShown(0);
  }
  if ((front.flags & kFlagBody) == 0) return;
  Child target = front.param1 != 0 ? PopupChild::kTopSubTextWide : PopupChild::kTopSubText;
  if ((front.flags & kFlagBodyLow) != 0) target = PopupChild::kLowText;
  for (Child body : {PopupChild::kTopSubText, PopupChild::kTopSubTextWide, PopupChild::kLowText}) {
    UiControl* control = child(body);
    if (control == nullptr) continue;
    if (body == target) control->setText(front.secondText.c_str(), false), control->setShown(1);
    else if (body != PopupChild::kLowText) control->setText("", false), control->setShown(0);
  }
}

void OP_Popup::setBodyNumber(uint32_t value) {
  UiPopupRequest& front = m_slots[0].request;
  uint32_t shown = value;
  if ((front.flags & kFlagCap5) != 0) shown = std::min<uint32_t>(value, 99999u);
  else if ((front.flags & kFlagCap6) != 0) shown = std::min<uint32_t>(value, 999999u);
  char digits[32];
  UiCommon::formatInteger(digits, int32_t(sizeof(digits)), shown);
  front.secondText.format(shown != value ? "+%s" : "%s", digits);
}

void OP_Popup::runUpdateCallbacks(float dt) {
  bool dropped = false;
  for (int32_t i = 0; i < kSlots; ++i) {
    Slot& slot = m_slots[i];
    if (slot.inUse == 0 || slot.request.updateCallback.isEmpty()) continue;
    UiPopupUpdateAnswer answer(i == 0 && getState() == kActive ? 1 : 0, i == 0 ? 1 : 0);
    slot.request.updateCallback(dt, &answer);
    if (answer.text != nullptr) {
      slot.request.text.share(*answer.text);
      if (i == 0) showTitle(slot.request.text);
    }
    if (answer.secondText != nullptr) {
      slot.request.secondText.share(*answer.secondText);
      showBody();
    }
    if (i == 0 && answer.applyButtonShown != 0) applyButtonShown(answer);
    if (answer.close == 0) continue;
    if (i != 0) slot.clear(), dropped = true;
    else if (getState() == kActive) closeFront(slot.result);  // ignored while it comes on
  }
  if (dropped) sortQueue(frontOnScreen()), pullOverflow(frontOnScreen());
}

void OP_Popup::liftCurrency() {
  OverlayPageManager* manager = getOverlayManager();
  OverlayPageManager::CurrencyCounters* counters = manager != nullptr ? manager->getCurrencyCounters() : nullptr;
  const uint32_t flags = m_slots[0].request.flags;
  // energy is element 2, stars 0, gems 1
  const uint32_t liftFlags[3] = {kFlagLiftStars, kFlagLiftGems, kFlagLiftEnergy};
  for (int32_t element = 0; element < 3; ++element) {
    SavedCounter& saved = m_savedCurrency[element];
    saved.lifted = counters != nullptr && (flags & liftFlags[element]) != 0;
    if (!saved.lifted) continue;
    saved.enabled = counters->isElementEnabled(element), saved.layer = counters->getElementLayer(element);
    // drawn above the backdrop, but it cannot be pressed under the pop-up
    counters->setElementEnabled(element, false);
    counters->setElementLayer(element, uint8_t(m_drawLayerBase + 1));
  }
}

void OP_Popup::restoreCurrency() {
  OverlayPageManager* manager = getOverlayManager();
  OverlayPageManager::CurrencyCounters* counters = manager != nullptr ? manager->getCurrencyCounters() : nullptr;
  for (int32_t element = 0; element < 3; ++element) {
    SavedCounter& saved = m_savedCurrency[element];
    if (!saved.lifted) continue;
    saved.lifted = false;
    if (counters == nullptr) continue;
    counters->setElementEnabled(element, saved.enabled);
    counters->setElementLayer(element, saved.layer);
  }
}

void OP_Popup::applyButtonShown(const UiPopupUpdateAnswer& answer) {
  const UiPopupRequest& front = m_slots[0].request;
  for (int32_t n = 0; n < 3; ++n) {
    if (!isActive(front.buttons[n])) continue;
    const bool shown = answer.buttonShown[n] != 0;
    if (m_plainButtons[n].getShown() != shown) m_plainButtons[n].setShown(shown);
  }
}

void OP_Popup::animate(float dt) {
  const float start = frameSeconds(m_introStart);
  const float end = frameSeconds(m_introEnd);
  const float speed = m_introSpeed != nullptr && m_introSpeed->value != nullptr
                          ? GameValueFloat::readNumber(m_introSpeed->value, 0.0f)
                          : 0.0f;
  const int32_t state = getState();
  if (state == kOn || state == kOff) {
    addStateTime(dt * speed);
    // a zero or missing speed would strand the pop-up in its intro: it then ends at once
    const bool instant = speed <= 0.0f;
    if (state == kOn) {
      m_animFrame = start + getStateTime();
      if (instant || m_animFrame >= end) m_animFrame = end, setState(kActive);
    } else {
      m_animFrame = end - getStateTime();
      if (instant || m_animFrame <= start) m_animFrame = start;
    }
    m_animProgress = end > start ? (m_animFrame - start) / (end - start) : (state == kOn ? 1.0f : 0.0f);
    if (UiControl* background = child(PopupChild::kBackground)) background->setAlpha(m_animProgress);
    if (UiControl* root = child(PopupChild::kRootAnim))
      root->setAlpha(std::min(1.0f, std::max(0.0f, 2.0f * m_animProgress))), root->setAnimationFrame(m_animFrame);
    if (state == kOff && m_animFrame <= start) onTransitionOffComplete();
    return;
  }
  const UiPopupRequest& front = m_slots[0].request;
  if (state != kActive || (front.flags & kFlagCounted) == 0) return;
  m_countProgress = std::min(1.0f, m_countProgress + dt);
  const int64_t span = int64_t(front.countEnd) - int64_t(front.countStart);
  setBodyNumber(uint32_t(int64_t(front.countStart) + int64_t(m_countProgress * float(span))));
  if ((front.flags & kFlagBody) != 0) {
    if (UiControl* body = child(front.param1 != 0 ? PopupChild::kTopSubTextWide : PopupChild::kTopSubText)) body->setText(front.secondText.c_str(), false);
  }
  if ((front.flags & kFlagBodyLarge) != 0) {
    if (UiControl* large = child(PopupChild::kLargeSubText)) large->setText(front.secondText.c_str(), false);
  }
}

void OP_Popup::update(float dt) {
  OverlayPage::update(dt);
  runUpdateCallbacks(dt);
  // the next request comes on the frame after the last one has gone
  if (getState() != kIdle) {
    if (layoutForKind(m_slots[0].request.contentKind) == PopupLayoutKind::kStandard) PopupLayoutStandard::update(*this, dt);
    animate(dt);
  } else if (m_slots[0].inUse != 0) {
    transitionOn(-1, 1);
  }
}
