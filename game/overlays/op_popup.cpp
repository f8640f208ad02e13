// op_popup: the pop-up queue and the life of a request on screen.
#include "overlays/op_popup.h"

#include "base/core/kt_log.h"
#include "overlays/overlay_page_manager.h"
#include "overlays/popup_layout_standard.h"
#include "overlays/popup_layouts_offer.h"
#include "overlays/popup_layouts_progress.h"
#include "base/text/kt_hash.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_control.h"

#include <algorithm>
#include <utility>

// Requests wait in a small array of slots, where a lower priority number comes first and slot 0 is
// the request on screen or next to be shown; a bounded vector behind the array holds what does not
// fit. When the page is idle, update starts slot 0; activate builds the layout for its kind,
// animate times the intro and outro, and deactivate empties the slot, moves the queue up and
// reports the result. The answered flag decides what leaving the screen means: an answered request
// is finished, an unanswered one was pre-empted and goes back to wait. A close therefore has to
// mark the front answered before it calls transitionOff. Slots own copies of their raw texts, so
// they must be copied through PopupSlot's own copy functions.
OVERLAY_DEFINE_TYPE(OP_Popup);

namespace {
// Handed to setChildTable together with m_children, so the position of a name matters, not just
// its spelling. More names than kChildren will not compile, but two swapped names will, so insert
// new ones with care for the order.
const UiPageName kPopupChildren[OP_Popup::kChildren] = {
    uiPageName("background"), uiPageName("root_anim"), uiPageName("root_std"), uiPageName("root_vip"),
    uiPageName("root_offer"), uiPageName("root_unlock"), uiPageName("root_retry"), uiPageName("root_energy"),
    uiPageName("root_skip"), uiPageName("root_dlc"), uiPageName("panel_top"), uiPageName("panel_middle"),
    uiPageName("panel_bottom"), uiPageName("panel_wide_top"), uiPageName("panel_wide_middle"),
    uiPageName("panel_wide_bottom"), uiPageName("panel_tint"), uiPageName("panel_tint_wide"), uiPageName("middle_anim"),
    uiPageName("middle_top"), uiPageName("middle_bottom"), uiPageName("top_root"), uiPageName("top_text"),
    uiPageName("top_text_wide"), uiPageName("mid_text"), uiPageName("low_text"), uiPageName("top_sub_text"),
    uiPageName("top_sub_text_wide"), uiPageName("large_sub_text"), uiPageName("top_icon"), uiPageName("mid_icon"),
    uiPageName("item_text"), uiPageName("item_pill"), uiPageName("item_price"), uiPageName("item_resource_icon"),
    uiPageName("bottom_root"), uiPageName("button_long_bottom"), uiPageName("button_long_middle"),
    uiPageName("button_long_top"), uiPageName("button_long_bottom_gems"), uiPageName("button_long_middle_gems"),
    uiPageName("button_long_top_gems"), uiPageName("button_short_middle"), uiPageName("button_short_left"),
    uiPageName("button_short_right"), uiPageName("button_short_middle_gems"), uiPageName("button_short_left_gems"),
    uiPageName("button_short_right_gems"), uiPageName("shop_left_root"), uiPageName("shop_middle_root"),
    uiPageName("shop_right_root"), uiPageName("button_shop_left"), uiPageName("button_shop_middle"),
    uiPageName("button_shop_right"), uiPageName("shop_item_left"), uiPageName("shop_item_middle"),
    uiPageName("shop_item_right"), uiPageName("button_square_left"), uiPageName("button_square_right"),
    uiPageName("node_shop_button_left_bottom"), uiPageName("node_shop_button_middle_bottom"),
    uiPageName("node_shop_button_right_bottom"), uiPageName("node_shop_button_left_top"),
    uiPageName("node_shop_button_middle_top"), uiPageName("node_shop_button_right_top"),
    uiPageName("node_shop_two_button_left_bottom"), uiPageName("node_shop_two_button_right_bottom"),
    uiPageName("node_shop_two_button_left_top"), uiPageName("node_shop_two_button_right_top"),
    uiPageName("node_square_top_left"), uiPageName("node_square_top_right"), uiPageName("node_square_bottom_left"),
    uiPageName("node_square_bottom_right"), uiPageName("button_large_left"), uiPageName("button_large_right"),
    uiPageName("perk_01"), uiPageName("perk_02"), uiPageName("perk_03"), uiPageName("perk_04"), uiPageName("perk_05"),
    uiPageName("perk_06"), uiPageName("perk_01_pos"), uiPageName("perk_02_pos"), uiPageName("perk_03_pos"),
    uiPageName("perk_04_pos"), uiPageName("perk_05_pos"), uiPageName("perk_06_pos"), uiPageName("perk_text"),
    uiPageName("perk_pos_y_1"), uiPageName("perk_pos_y_2"), uiPageName("perk_pos_x_2_1"), uiPageName("perk_pos_x_2_2"),
    uiPageName("perk_pos_x_3_1"), uiPageName("perk_pos_x_3_2"), uiPageName("perk_pos_x_3_3"), uiPageName("spinner"),
    uiPageName("spinner_alt"), uiPageName("licence"), uiPageName("event_flag_1"), uiPageName("event_flag_2"),
    uiPageName("event_flag_3"), uiPageName("string_perk_current_left"), uiPageName("string_perk_current_right"),
    uiPageName("string_perk_max_left"), uiPageName("string_perk_max_right"), uiPageName("carousel_root"),
    uiPageName("carousel_title"), uiPageName("carousel_arrow_left"), uiPageName("carousel_arrow_right"),
    uiPageName("single_perk_icon"), uiPageName("single_perk_text"), uiPageName("single_perk_arrow_left"),
    uiPageName("single_perk_arrow_right"), uiPageName("single_perk_arrow_left_icon"),
    uiPageName("single_perk_arrow_right_icon"), uiPageName("single_perk_text_num"),
    uiPageName("single_perk_text_total"), uiPageName("single_perk_text_divider"), uiPageName("single_perk_button"),
    uiPageName("single_perk_background"), uiPageName("vip_text_header1"), uiPageName("vip_text_header2"),
    uiPageName("vip_text_header3"), uiPageName("vip_text_body1"), uiPageName("vip_text_body2"),
    uiPageName("vip_text_body3"), uiPageName("vip_text_how_header"), uiPageName("vip_text_how_body"),
    uiPageName("vip_text_xp"), uiPageName("vip_button_cancel"), uiPageName("vip_button_accept"),
    uiPageName("vip_button_ok"), uiPageName("vip_panel"), uiPageName("vip_panel_inside"), uiPageName("vip_panel_how"),
    uiPageName("vip_panel_short"), uiPageName("vip_panel_inside_short"), uiPageName("vip_panel_how_short"),
    uiPageName("vip_panel_stars"), uiPageName("vip_panel_plus_icon"), uiPageName("vip_panel_image_1"),
    uiPageName("vip_panel_image_2"), uiPageName("vip_panel_badge"), uiPageName("vip_panel_sparkles"),
    uiPageName("vip_panel_dot1_on"), uiPageName("vip_panel_dot2_on"), uiPageName("vip_panel_dot3_on"),
    uiPageName("vip_panel_dot4_on"), uiPageName("vip_panel_dot5_on"), uiPageName("vip_panel_dot1_off"),
    uiPageName("vip_panel_dot2_off"), uiPageName("vip_panel_dot3_off"), uiPageName("vip_panel_dot4_off"),
    uiPageName("vip_panel_dot5_off"), uiPageName("offer_text_title"), uiPageName("offer_text_timer"),
    uiPageName("offer_text_header1"), uiPageName("offer_text_header2"), uiPageName("offer_text_header3"),
    uiPageName("offer_text_body1"), uiPageName("offer_text_body2"), uiPageName("offer_text_body3"),
    uiPageName("offer_text_coins_free"), uiPageName("offer_text_was"), uiPageName("offer_text_now"),
    uiPageName("offer_text_was_price"), uiPageName("offer_text_now_price"), uiPageName("offer_text_currency"),
    uiPageName("offer_text_sticker_large"), uiPageName("offer_text_sticker_small"), uiPageName("offer_sticker"),
    uiPageName("offer_button_cancel"), uiPageName("offer_button_accept"), uiPageName("offer_panel"),
    uiPageName("offer_panel_inside"), uiPageName("offer_panel_image"), uiPageName("offer_panel_items"),
    uiPageName("offer_panel_bottom"), uiPageName("offer_panel_plus_icon"), uiPageName("offer_panel_usual_price"),
    uiPageName("offer_panel_free"), uiPageName("offer_panel_strikethrough"), uiPageName("offer_panel_vip"),
    uiPageName("offer_panel_vip_badge"), uiPageName("offer_panel_pill_was"), uiPageName("offer_panel_pill_now"),
    uiPageName("unlock_panel_top"), uiPageName("unlock_panel_mid"), uiPageName("unlock_panel_bottom"),
    uiPageName("unlock_panel_tint"), uiPageName("unlock_panel_inset"), uiPageName("unlock_panel_rays"),
    uiPageName("unlock_panel_star"), uiPageName("unlock_panel_driver"), uiPageName("unlock_button_select"),
    uiPageName("unlock_text_title"), uiPageName("unlock_text_body1"), uiPageName("unlock_text_body2"),
    uiPageName("unlock_text_versus"), uiPageName("unlock_text_stars"), uiPageName("unlock_text_unlock"),
    uiPageName("retry_panel_top"), uiPageName("retry_panel_mid"), uiPageName("retry_panel_bottom"),
    uiPageName("retry_panel_tint"), uiPageName("retry_panel_inset"), uiPageName("retry_button_select"),
    uiPageName("retry_button_cancel"), uiPageName("retry_offer_inset"), uiPageName("retry_offer_equals"),
    uiPageName("retry_offer_strikethrough"), uiPageName("retry_offer_icon"), uiPageName("retry_offer_text"),
    uiPageName("retry_offer_text_price"), uiPageName("retry_bonus_1"), uiPageName("retry_bonus_2"),
    uiPageName("retry_bonus_3"), uiPageName("retry_bonus_1_icon"), uiPageName("retry_bonus_2_icon"),
    uiPageName("retry_bonus_3_icon"), uiPageName("retry_bonus_1_border"), uiPageName("retry_bonus_2_border"),
    uiPageName("retry_bonus_3_border"), uiPageName("retry_bonus_1_frame"), uiPageName("retry_bonus_2_frame"),
    uiPageName("retry_bonus_3_frame"), uiPageName("retry_bonus_1_empty"), uiPageName("retry_bonus_2_empty"),
    uiPageName("retry_bonus_3_empty"), uiPageName("retry_plus_1"), uiPageName("retry_plus_2"),
    uiPageName("retry_plus_3"), uiPageName("retry_null_1"), uiPageName("retry_null_2"), uiPageName("retry_null_3"),
    uiPageName("retry_null_4"), uiPageName("retry_null_5"), uiPageName("retry_null_middle"), uiPageName("retry_title"),
    uiPageName("retry_sticker_reduced"), uiPageName("retry_sticker_reduced_large"),
    uiPageName("retry_sticker_reduced_small"), uiPageName("retry_sticker_reduced_icon"),
    uiPageName("retry_sticker_free"), uiPageName("retry_sticker_free_large"), uiPageName("retry_sticker_free_small"),
    uiPageName("retry_sticker_free_icon"), uiPageName("energy_panel_top"), uiPageName("energy_panel_mid"),
    uiPageName("energy_panel_bottom"), uiPageName("energy_panel_tint"), uiPageName("energy_panel_top_short"),
    uiPageName("energy_panel_mid_short"), uiPageName("energy_panel_bottom_short"),
    uiPageName("energy_panel_tint_short"), uiPageName("energy_position1"), uiPageName("energy_position2"),
    uiPageName("energy_text_title"), uiPageName("energy_text_body"), uiPageName("energy_button_cancel"),
    uiPageName("energy_option1_panel"), uiPageName("energy_option1_icon"), uiPageName("energy_option2_panel"),
    uiPageName("energy_option2_icon"), uiPageName("energy_option3_panel"), uiPageName("energy_option3_icon"),
    uiPageName("energy_option3_gem_icon"), uiPageName("energy_option3_gem_text"),
    uiPageName("energy_option3_energy_base"), uiPageName("energy_option3_energy_dots"), uiPageName("skip_panel_top"),
    uiPageName("skip_panel_mid"), uiPageName("skip_panel_bottom"), uiPageName("skip_panel_tint"),
    uiPageName("skip_panel_inset"), uiPageName("skip_text_body"), uiPageName("skip_text_current"),
    uiPageName("skip_button_skip"), uiPageName("skip_button_cancel"), uiPageName("skip_level_current"),
    uiPageName("skip_level_next"), uiPageName("skip_level_bar_inner"), uiPageName("skip_level_bar_highlight"),
    uiPageName("skip_level_bar_outer"), uiPageName("skip_level_pip1_base"), uiPageName("skip_level_pip2_base"),
    uiPageName("skip_level_pip3_base"), uiPageName("skip_level_pip4_base"), uiPageName("skip_level_pip5_base"),
    uiPageName("skip_level_pip6_base"), uiPageName("skip_level_pip1_star"), uiPageName("skip_level_pip2_star"),
    uiPageName("skip_level_pip3_star"), uiPageName("skip_level_pip4_star"), uiPageName("skip_level_pip5_star"),
    uiPageName("skip_level_pip6_star"), uiPageName("skip_level_bar_node_empty"), uiPageName("skip_level_bar_node_full"),
    uiPageName("skip_level_bar"), uiPageName("skip_level_bar_std"), uiPageName("skip_level_bar_glow"),
    uiPageName("dlc_panel"), uiPageName("dlc_panel_inside"), uiPageName("dlc_panel_how"),
    uiPageName("dlc_panel_ribbon"), uiPageName("dlc_panel_stars"), uiPageName("dlc_panel_tracks"),
    uiPageName("dlc_panel_driver1"), uiPageName("dlc_panel_driver2"), uiPageName("dlc_text_title"),
    uiPageName("dlc_text_body1"), uiPageName("dlc_text_body2"), uiPageName("dlc_text_body2_long"),
    uiPageName("dlc_text_unlock"), uiPageName("dlc_text_unlock_long"), uiPageName("dlc_button_left"),
    uiPageName("dlc_button_right"),
};
} // namespace

// Delegates to the assignment, which points the text pointers at this slot's own strings. A
// member-by-member copy would leave them pointing into the other slot, and they would dangle once
// that one is cleared or destroyed.
PopupSlot::PopupSlot(const PopupSlot& other) : request(other.request) { *this = other; }

// Fields are listed by hand, so a new PopupSlot field has to be added here, or copies, sorting and
// clear() will all miss it.
PopupSlot& PopupSlot::operator=(const PopupSlot& other) {
  if (this == &other) return *this;
  inUse = other.inUse, answered = other.answered, cancelled = other.cancelled, result = other.result;
  // This brings over the other slot's raw pointers, so keepTexts has to come after it. In the
  // reverse order the pointers would end up in the other slot's strings again.
  request = other.request;
  keepTexts(other.request);
  return *this;
}

// Copies the five raw texts into strings of this slot and points the request at the copies. Null
// stays null and an empty text stays a non-null empty one, so code that tests the pointer sees the
// same thing as before the copy: a null textKey gives an empty titleKey and a null
// request.textKey.
void PopupSlot::keepTexts(const UiPopupRequest& from) {
  const auto keep = [](std::string& copy, const char* text, const char*& pointer) {
    copy = text != nullptr ? text : "";
    // The pointer is good only until the string is changed or destroyed, so writing to titleKey,
    // iconName or iconParams elsewhere would need the pointer set again.
    pointer = text != nullptr ? copy.c_str() : nullptr;
  };
  keep(titleKey, from.textKey, request.textKey);
  keep(iconName, from.iconName, request.iconName);
  for (int32_t i = 0; i < 3; ++i) keep(iconParams[i], from.iconParams[i], request.iconParams[i]);
}

// Goes through operator=, so the text copies are emptied and their pointers reset along with the
// flags. No callback is run for the request that is thrown away.
void PopupSlot::clear() { *this = PopupSlot(); }

// Each button gets a pointer back to this pop-up and a number within its group. The large pair
// uses 3 and 4, while the other groups start at 0, so a number alone does not tell which group a
// button belongs to.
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

// Both buildLayout and updateLayout choose through this function, so a request is updated by the
// same layout that built it. Kind 12 gives the boss layout, for example, while 10, a negative
// number or any other unlisted kind falls back to the standard one.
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

// Drops waiting requests without running their result callbacks, so a poster must not count on an
// answer once the page shuts down.
void OP_Popup::shutdown() {
  releaseButtons();
  for (Slot& slot : m_slots) slot.clear();
  m_overflow.clear();
  m_overflow.shrink_to_fit();
  for (KtSharedString& text : m_layoutTexts) text.clear();
  OverlayPage::shutdown();
}

// Keeps the entries and not their numbers; the values are read at the point of use. An entry may
// be missing, which is why the readers below check both the entry and its value.
void OP_Popup::loadTweakables() {
  m_introStart = GameValueDatabase::findValue("ui.op_popups.introStartFrame");
  m_introEnd = GameValueDatabase::findValue("ui.op_popups.introEndFrame");
  m_introSpeed = GameValueDatabase::findValue("ui.op_popups.introAnimSpeed");
  // Ordered from closed to open, and the position here becomes the index into m_panelFrames.
  static const char* const kPanelFrames[8] = {
      "ui.op_popups.panelFrameClosed", "ui.op_popups.panelFrame7",  "ui.op_popups.panelFrame15",
      "ui.op_popups.panelFrame25",     "ui.op_popups.panelFrame50", "ui.op_popups.panelFrame75",
      "ui.op_popups.panelFrame85",     "ui.op_popups.panelFrameOpen"};
  for (int32_t i = 0; i < 8; ++i) m_panelFrames[i] = GameValueDatabase::findValue(kPanelFrames[i]);
  m_perkSelectedScale = GameValueDatabase::findValue("ui.op_popups.perkSelectedScale");
  m_perkSelectedSpeed = GameValueDatabase::findValue("ui.op_popups.perkSelectedSpeed");
}

// A failed registration is only logged, and the page carries on.
void OP_Popup::onUiInit() {
  KtUIModule* module = getUiModule();
  if (module == nullptr) return;
  const KtErrorCode code = PopupControls::registerPools(*module);
  if (code != 0) KtLog::outputArgs("GAME", "op_popup: the pop-up controls did not register (%d)\n", int(code));
}

float OP_Popup::readFloat(const GameValueEntry* entry) {
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
}

// Turns a tweakable given in frames into seconds at 60 frames per second: 30 becomes 0.5. A
// missing entry gives 0, so with no start and end values the intro has no length and ends on its
// first step.
float OP_Popup::frameSeconds(const GameValueEntry* entry) const {
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) / 60.0f : 0.0f;
}

// Entry point for a request that has no slot yet. The flags other than inUse keep the defaults of
// a fresh slot, so it starts out unanswered.
void OP_Popup::queueFromMessage(const UiPopupRequest& request) {
  Slot slot;
  slot.inUse = 1;
  slot.request = request;
  // the poster may free its texts once posted: the slot keeps its own copies
  slot.keepTexts(request);
  enqueue(slot);
}

// Takes a slot that was filled elsewhere. It is marked in use because sorting and searching treat
// an unmarked slot as empty and would lose it; answered, cancelled and result travel on as the
// caller left them.
void OP_Popup::queueRequest(const Slot& slot) {
  Slot copy = slot;
  copy.inUse = 1;
  enqueue(copy);
}

// Puts a request into the first free slot and sorts it into place, or lets it wait in m_overflow
// when the array is full. Priority counts only inside the array: the overflow keeps arrival order,
// so an urgent request that lands there cannot pre-empt the front yet.
void OP_Popup::enqueue(const Slot& slot) {
  const int32_t kind = slot.request.contentKind;
  if (kind == kUniqueKind && isKindQueued(kind)) return;  // one at a time
  int32_t free = -1;
  for (int32_t i = 0; i < kSlots && free < 0; ++i)
    if (m_slots[i].inUse == 0) free = i;
  if (free < 0) {
    // At the limit it is the new request that is lost, with a warning and no callback to its
    // poster.
    if (m_overflow.size() >= kOverflowCapacity) {
      KtLog::warning("GAME", "op_popup: %u requests already wait behind the queue; a request of kind %d is dropped\n",
                     unsigned(m_overflow.size()), static_cast<int>(kind));
      return;
    }
    // not dropped: it waits behind the queue in order
    m_overflow.push_back(slot);
    KtLog::outputArgs("GAME", "op_popup: %u requests wait behind the queue\n", unsigned(m_overflow.size()));
    return;
  }
  m_slots[free] = slot;
  // After the sort, slot 1 holds the most urgent waiting request, so comparing it with slot 0 is
  // enough. With a front of priority 5 on screen, a new 2 sorts into slot 1 and starts the outro;
  // a new 5 waits, because the test is strict. If the new request took the last free slot, the
  // front stays up until it is answered.
  sortQueue(frontOnScreen());
  // pre-empt only an unanswered front that has a slot to come back to
  if (m_slots[0].inUse != 0 && m_slots[1].inUse != 0 && m_slots[1].request.priority < m_slots[0].request.priority &&
      m_slots[0].answered == 0 && freeWaitingSlot() >= 0 && (getState() == kOn || getState() == kActive))
    transitionOff(-1, 1);
}

// Starts at 1 because slot 0 belongs to the request on screen. Returns -1 when the others are all
// taken.
int32_t OP_Popup::freeWaitingSlot() const {
  for (int32_t i = 1; i < kSlots; ++i)
    if (m_slots[i].inUse == 0) return i;
  return -1;
}

// A bubble sort that also closes gaps, repeated until a pass changes nothing. From empty, 3, 1 the
// first pass gives 3, 1, empty and the second 1, 3, empty. With keepFront the work starts at slot
// 1, so the request on screen is not exchanged under its own layout. Equal priorities keep their
// order because only a strictly smaller number moves down.
void OP_Popup::sortQueue(bool keepFront) {
  for (bool changed = true; changed;) {
    changed = false;
    for (int32_t i = keepFront ? 1 : 0; i + 1 < kSlots; ++i) {
      Slot& lower = m_slots[i];
      Slot& upper = m_slots[i + 1];
      // Also what lets the loop end: without it, two empty neighbours would count as a change on
      // each pass.
      if (upper.inUse == 0) continue;
      if (lower.inUse == 0) {
        lower = upper, upper.clear(), changed = true;
      } else if (upper.request.priority < lower.request.priority) {
        std::swap(lower, upper), changed = true;
      }
    }
  }
}

// Moves the oldest waiting requests into free slots until the slots or the waiters run out,
// sorting after each so priority applies from then on. It does not pre-empt by itself: an urgent
// request pulled in behind a pop-up on screen stays in the queue.
void OP_Popup::pullOverflow(bool keepFront) {
  while (!m_overflow.empty()) {
    int32_t free = -1;
    for (int32_t i = 0; i < kSlots && free < 0; ++i)
      if (m_slots[i].inUse == 0) free = i;
    if (free < 0) return;
    m_slots[free] = m_overflow.front();
    m_overflow.erase(m_overflow.begin());
    // A request that landed in slot 0 found it empty, so there is no front to hold in place and
    // the whole array may be sorted.
    sortQueue(keepFront && free != 0);
  }
}

// Counts slot 0 as well, so a pop-up that is already answered but still fading out blocks a second
// one of its kind. Entries in m_overflow are stored in use, so only their kind needs checking.
bool OP_Popup::isKindQueued(int32_t kind) const {
  for (const Slot& slot : m_slots)
    if (slot.inUse != 0 && slot.request.contentKind == kind) return true;
  for (const Slot& slot : m_overflow)
    if (slot.request.contentKind == kind) return true;
  return false;
}

// Withdraws a kind without telling its posters: waiting requests are removed outright, and a front
// that is fully on and unanswered closes through its outro. The cancelled mark makes deactivate
// skip the result callback.
void OP_Popup::cancelKind(int32_t kind) {
  bool cleared = false;
  for (int32_t i = 1; i < kSlots; ++i)
    if (m_slots[i].inUse != 0 && m_slots[i].request.contentKind == kind) m_slots[i].clear(), cleared = true;
  std::erase_if(m_overflow, [kind](const Slot& slot) { return slot.request.contentKind == kind; });
  Slot& front = m_slots[0];
  if (front.inUse != 0 && front.request.contentKind == kind && getState() == kActive && front.answered == 0) {
    // Has to be set before the outro starts, or deactivate would take the request for a pre-empted
    // one and queue it again.
    front.answered = 1, front.cancelled = 1;
    transitionOff(-1, 1);
  }
  // Needed only when a slot was freed. Removing entries from the overflow alone opens no gap in
  // the array. The sort closes the gaps before waiters are pulled in.
  if (cleared) sortQueue(frontOnScreen()), pullOverflow(frontOnScreen());
}

// Unlike cancelKind, this leaves cancelled unset, so the front's result callback does run and
// receives -1. Requests that were still waiting go without a callback.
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

// The first answer wins. A second press, or one during the intro or outro, is ignored, so a
// request reports one result at most. The result is kept in the slot until deactivate hands it to
// the callback.
void OP_Popup::closeFront(int32_t result) {
  Slot& front = m_slots[0];
  if (front.inUse == 0 || front.answered != 0 || getState() != kActive) return;
  front.answered = 1, front.result = result;
  transitionOff(-1, 1);
}

// Runs each time a request comes on, so a request that was pre-empted and returns gets its
// showCallback again.
void OP_Popup::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  Slot& front = m_slots[0];
  // Remembers that the block was set from here, so that deactivate lifts only a block this pop-up
  // made.
  if (front.request.blockMenuInput != 0) MenuPageHistory::instance().setInputBlock(1), m_blockedInput = true;
  if (front.request.argumentFlag != 0) {
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playPopupCue269();
  }
  if (front.inUse != 0 && !front.request.showCallback.isEmpty()) front.request.showCallback(0);
  // Must be set before liftCurrency, which places the lifted counters one layer above it, at 49.
  m_drawLayerBase = 48;
  // Despite its name, m_animFrame holds seconds: a start value of 30 frames is stored as 0.5.
  m_animFrame = frameSeconds(m_introStart);
  m_animProgress = 0.0f, m_countProgress = 0.0f;
  liftCurrency();
  // All layouts share the same set of controls, so what the last pop-up showed is hidden before
  // buildLayout turns on what this one needs.
  for (UiControl* control : m_children)
    if (control != nullptr) control->setShown(0);
  if (UiControl* background = child(PopupChild::kBackground))
    background->setAlpha(m_animProgress), background->setShown(1), background->setDrawLayer(m_drawLayerBase);
  if (UiControl* root = child(PopupChild::kRootAnim)) root->setAnimationFrame(m_animFrame), root->setShown(1);
  buildLayout();
}

// Each layout goes through the same order: build the content, release the old button bindings,
// then bind its own. Releasing after the bind would undo the new bindings. The standard layout has
// one more step once its buttons are bound.
void OP_Popup::buildLayout() {
  switch (layoutForKind(m_slots[0].request.contentKind)) {
    case PopupLayoutKind::kStandard:
      PopupLayoutStandard::buildContent(*this);
      releaseButtons();
      PopupLayoutStandard::bindButtons(*this), PopupLayoutStandard::finishLayout(*this);
      break;
    case PopupLayoutKind::kEnergy: PopupLayoutEnergy::buildContent(*this), releaseButtons(), PopupLayoutEnergy::bindButtons(*this); break;
    case PopupLayoutKind::kRetry: PopupLayoutRetry::buildContent(*this), releaseButtons(), PopupLayoutRetry::bindButtons(*this); break;
    case PopupLayoutKind::kSkipLevel:
      PopupLayoutSkipLevel::buildContent(*this), releaseButtons(), PopupLayoutSkipLevel::bindButtons(*this);
      break;
    case PopupLayoutKind::kVip: PopupLayoutVip::buildContent(*this), releaseButtons(), PopupLayoutVip::bindButtons(*this); break;
    case PopupLayoutKind::kWelcomePack:
      PopupLayoutWelcomePack::buildContent(*this), releaseButtons(), PopupLayoutWelcomePack::bindButtons(*this);
      break;
    case PopupLayoutKind::kChampionships:
      PopupLayoutChampionships::buildContent(*this), releaseButtons(), PopupLayoutChampionships::bindButtons(*this);
      break;
    case PopupLayoutKind::kBoss: PopupLayoutBoss::buildContent(*this), releaseButtons(), PopupLayoutBoss::bindButtons(*this); break;
  }
}

// Kinds whose layouts have no work per frame fall through to the default. A new layout that
// animates needs a case here as well as in buildLayout.
void OP_Popup::updateLayout(float dt) {
  switch (layoutForKind(m_slots[0].request.contentKind)) {
    case PopupLayoutKind::kStandard: PopupLayoutStandard::update(*this, dt); break;
    case PopupLayoutKind::kEnergy: PopupLayoutEnergy::update(*this, dt); break;
    case PopupLayoutKind::kRetry: PopupLayoutRetry::update(*this, dt); break;
    case PopupLayoutKind::kSkipLevel: PopupLayoutSkipLevel::update(*this, dt); break;
    case PopupLayoutKind::kWelcomePack: PopupLayoutWelcomePack::update(*this, dt); break;
    default: break;
  }
}

// Clears the screen first, then settles the queue, and calls back last, so the poster's code meets
// a queue that is already in order. It may queue another request there, even one of kUniqueKind,
// because the finished one has left its slot.
void OP_Popup::deactivate(int32_t nextPage, uint8_t parameter) {
  releaseButtons();
  for (UiControl* control : m_children)
    if (control != nullptr) control->setShown(0);
  restoreCurrency();
  // A full copy with its own texts, because slot 0 is cleared and refilled below while this
  // request is still needed.
  Slot front = m_slots[0];  // the callbacks may queue or cancel
  if (m_blockedInput) MenuPageHistory::instance().setInputBlock(0), m_blockedInput = false;
  m_slots[0].clear();
  if (front.inUse != 0 && front.answered == 0) {
    // pre-empted: back into the queue to be shown again
    const int32_t free = freeWaitingSlot();
    // The returning request is then sorted by priority like the others. It lands after those
    // already waiting, so it comes behind any of equal priority: pre-empted by a 2, a 5 returns
    // behind another waiting 5.
    if (free >= 0) m_slots[free] = front;
    else m_overflow.insert(m_overflow.begin(), front);
    if (m_overflow.size() > kOverflowCapacity) {
      // the pre-empted request keeps its turn; the newest waiting one makes room
      KtLog::warning("GAME", "op_popup: the queue is full; a waiting request of kind %d is dropped\n",
                     static_cast<int>(m_overflow.back().request.contentKind));
      m_overflow.pop_back();
    }
  }
  // Nothing is on screen now, so slot 0 takes part in the sort and the next request moves into it.
  // That frees a slot at the end, which pullOverflow fills from the head of the overflow, where a
  // pre-empted request without a slot was just put.
  sortQueue(false);
  pullOverflow(false);
  OverlayPage::deactivate(nextPage, parameter);
  // Only an answered request that was not cancelled reports back. The answer lives on the stack,
  // so the callback must copy what it wants to keep.
  if (front.inUse != 0 && front.answered != 0 && front.cancelled == 0 && !front.request.secondCallback.isEmpty()) {
    UiPopupButtonAnswer answer;
    answer.result = front.result;
    front.request.secondCallback(&answer);
  }
}

// Shows the title in one of four controls and empties the others, so a title that changes place
// leaves nothing behind. param1 picks the wide version; the middle flag overrides that, and also
// wins if the low flag is set too. The low control is left alone when kFlagBodyLow gives it to the
// body.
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

// The large text and the normal body are independent: each has its own flag, and a request may
// show both. Both take their words from secondText.
void OP_Popup::showBody() {
  const UiPopupRequest& front = m_slots[0].request;
  UiControl* large = child(PopupChild::kLargeSubText);
  if (large != nullptr) {
    if ((front.flags & kFlagBodyLarge) != 0) large->setText(front.secondText.c_str(), false), large->setShown(1);
    else large->setShown(0);
  }
  // Without the body flag the controls below are not touched at all, neither filled nor hidden.
  if ((front.flags & kFlagBody) == 0) return;
  Child target = front.param1 != 0 ? PopupChild::kTopSubTextWide : PopupChild::kTopSubText;
  if ((front.flags & kFlagBodyLow) != 0) target = PopupChild::kLowText;
  // The low control is not cleared when the body goes elsewhere, because showTitle may have put
  // the title there.
  for (Child body : {PopupChild::kTopSubText, PopupChild::kTopSubTextWide, PopupChild::kLowText}) {
    UiControl* control = child(body);
    if (control == nullptr) continue;
    if (body == target) control->setText(front.secondText.c_str(), false), control->setShown(1);
    else if (body != PopupChild::kLowText) control->setText("", false), control->setShown(0);
  }
}

// Only rewrites secondText; the caller has to put it on the controls. A capped number gets a plus
// sign: with kFlagCap5, 123456 becomes 99999 with a plus in front, while 99999 itself is shown
// without one. If both cap flags are set, the five-digit cap applies.
void OP_Popup::setBodyNumber(uint32_t value) {
  UiPopupRequest& front = m_slots[0].request;
  uint32_t shown = value;
  if ((front.flags & kFlagCap5) != 0) shown = std::min<uint32_t>(value, 99999u);
  else if ((front.flags & kFlagCap6) != 0) shown = std::min<uint32_t>(value, 999999u);
  char digits[32];
  UiCommon::formatInteger(digits, int32_t(sizeof(digits)), shown);
  front.secondText.format(shown != value ? "+%s" : "%s", digits);
}

// Asks each slotted request for changes, also the waiting ones, so a request can change its text
// or withdraw before it has been seen. Those in the overflow are not asked until they reach a
// slot.
void OP_Popup::runUpdateCallbacks(float dt) {
  bool dropped = false;
  for (int32_t i = 0; i < kSlots; ++i) {
    Slot& slot = m_slots[i];
    if (slot.inUse == 0 || slot.request.updateCallback.isEmpty()) continue;
    // The first value says whether this request is fully on screen, the second whether it is in
    // slot 0, which is also true during the intro and outro.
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
    // The gap is closed only after the loop. Sorting here would shift the later slots down, and
    // the next one would miss its callback for this frame.
    if (i != 0) slot.clear(), dropped = true;
    else if (getState() == kActive) closeFront(slot.result);  // ignored while it comes on
  }
  if (dropped) sortQueue(frontOnScreen()), pullOverflow(frontOnScreen());
}

// Saves each counter's enabled state and layer before changing them, and marks it as lifted. Only
// marked counters are put back later, so those the request did not ask for are left alone.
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

// Works from the saved marks and not from the request's flags, so it does not depend on what slot
// 0 holds by now. The mark is cleared at once, so a second call cannot overwrite a later change
// with old values.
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

// Covers the three plain buttons only and skips those the request does not use. setShown is called
// just when the state differs, as this can run every frame.
void OP_Popup::applyButtonShown(const UiPopupUpdateAnswer& answer) {
  const UiPopupRequest& front = m_slots[0].request;
  for (int32_t n = 0; n < 3; ++n) {
    if (!isActive(front.buttons[n])) continue;
    const bool shown = answer.buttonShown[n] != 0;
    if (m_plainButtons[n].getShown() != shown) m_plainButtons[n].setShown(shown);
  }
}

// Drives the intro forwards and the outro backwards over the same stretch of time, then, once the
// pop-up is fully on, runs the counting number.
void OP_Popup::animate(float dt) {
  const float start = frameSeconds(m_introStart);
  const float end = frameSeconds(m_introEnd);
  const float speed = m_introSpeed != nullptr && m_introSpeed->value != nullptr
                          ? GameValueFloat::readNumber(m_introSpeed->value, 0.0f)
                          : 0.0f;
  const int32_t state = getState();
  if (state == kOn || state == kOff) {
    // Speed scales the clock: at 2, an intro from frame 0 to 30 takes a quarter of a second
    // instead of half.
    addStateTime(dt * speed);
    // a zero or missing speed would strand the pop-up in its intro: it then ends at once
    const bool instant = speed <= 0.0f;
    if (state == kOn) {
      m_animFrame = start + getStateTime();
      // The local state still reads kOn after setState, so the lines below finish this step as
      // part of the intro and counting starts on the next frame.
      if (instant || m_animFrame >= end) m_animFrame = end, setState(kActive);
    } else {
      m_animFrame = end - getStateTime();
      if (instant || m_animFrame <= start) m_animFrame = start;
    }
    // When start and end coincide there is no length to divide by, so progress jumps to 1 on the
    // way in and 0 on the way out.
    m_animProgress = end > start ? (m_animFrame - start) / (end - start) : (state == kOn ? 1.0f : 0.0f);
    if (UiControl* background = child(PopupChild::kBackground)) background->setAlpha(m_animProgress);
    // The panel fades twice as fast as the backdrop. At progress 0.25 the backdrop's alpha is 0.25
    // and the panel's 0.5, and from 0.5 on the panel is fully opaque.
    if (UiControl* root = child(PopupChild::kRootAnim))
      root->setAlpha(std::min(1.0f, std::max(0.0f, 2.0f * m_animProgress))), root->setAnimationFrame(m_animFrame);
    // Comes last, after the closed pose has been applied to the controls.
    if (state == kOff && m_animFrame <= start) onTransitionOffComplete();
    return;
  }
  const UiPopupRequest& front = m_slots[0].request;
  if (state != kActive || (front.flags & kFlagCounted) == 0) return;
  // The count takes one second whatever the distance, since progress grows by dt and stops at 1.
  m_countProgress = std::min(1.0f, m_countProgress + dt);
  // Signed 64-bit arithmetic lets the number count down too. From 500 to 200 the span is -300, so
  // halfway shows 350; an unsigned difference would wrap around.
  const int64_t span = int64_t(front.countEnd) - int64_t(front.countStart);
  setBodyNumber(uint32_t(int64_t(front.countStart) + int64_t(m_countProgress * float(span))));
  if ((front.flags & kFlagBody) != 0) {
    if (UiControl* body = child(front.param1 != 0 ? PopupChild::kTopSubTextWide : PopupChild::kTopSubText)) body->setText(front.secondText.c_str(), false);
  }
  if ((front.flags & kFlagBodyLarge) != 0) {
    if (UiControl* large = child(PopupChild::kLargeSubText)) large->setText(front.secondText.c_str(), false);
  }
}

// The callbacks come first and run in every state, so waiting requests are polled even while
// nothing is shown. Layout and animation run in any state but idle, which includes the intro and
// outro.
void OP_Popup::update(float dt) {
  OverlayPage::update(dt);
  runUpdateCallbacks(dt);
  // the next request comes on the frame after the last one has gone
  if (getState() != kIdle) {
    updateLayout(dt);
    animate(dt);
  } else if (m_slots[0].inUse != 0) {
    transitionOn(-1, 1);
  }
}
