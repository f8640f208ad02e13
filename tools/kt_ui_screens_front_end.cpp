// The sample front end's menu screens: a button per page that leads on, and the panels a frame
// shows where each page stands, as flat pictures in the HUD's colours.
#include "kt_ui_screens_front_end.h"

#include "kt_ui_hud_screens.h"
#include "kt_ui_picture_builder.h"
#include "kt_ui_screens_pages.h"

#include "base/text/kt_hash.h"

#include <string>

namespace {
constexpr uint32_t kMenusGeneric = 0x0F4F70A5u;
constexpr uint32_t kMenusText = 0x0F52786Fu;
// Node ids and element ids from 6100.
constexpr uint32_t kMenusFirst = 6100;

// A control's picture: its element id, centre (x, y) from the screen's middle in package units
// (a unit is about 0.87 of the screen's width and 1.16 of its height; y up), size and colour.
// A hit box is measured by its own placement alone, without its panel's: it stands the panel's
// offset away from where it reaches, and draws nothing (a default button's body, in the row's
// colour, and its label stand where it reaches).
struct MenuPicture {
  const char* page;     // the page's screen
  const char* type;     // the control's class code
  const char* control;  // the name the page binds (a picture of its own: a name no page binds)
  uint32_t element;
  float x, y, width, height;
  const char* colour;   // a HUD picture colour (a default button's body: a page's own too)
  const char* parent;   // a control of the same page holding this one (null: the screen)
  bool hit;
};

// Screen points: the main menu's single-player button (0.5, 0.44); cup select's classic tile
// (0.28, 0.5); event select's race button (0.72, 0.73); the play-assist page's first list entry
// (0.28, 0.62) and its race button (0.72, 0.79); a pop-up's single button (0.5, 0.64); the main
// menu's settings (0.33, 0.73) and credits (0.67, 0.73) buttons; the control-method chooser's tilt
// choice (0.28, 0.73) and continue button (0.72, 0.73).
constexpr MenuPicture kMenuPictures[] = {
    {"mp_fe_main_menu", "CBTB", "single_player_button", 6100, 0.0f, 0.05f, 0.36f, 0.16f, "clear", nullptr, true},
    {"mp_fe_main_menu", "CANB", "single_player_button_anim", 6101, 0.0f, 0.05f, 0.36f, 0.16f, "panel", nullptr, false},
    {"mp_cup_select", "CCSC", "cup_classic", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_cup_select", "CTBS", "hitbox", 6120, -0.25f, 0.0f, 0.3f, 0.4f, "clear", "cup_classic", true},
    {"mp_cup_select", "CTBS", "background_classic", 6121, -0.25f, 0.0f, 0.3f, 0.4f, "gauge", "cup_classic", false},
    {"mp_cup_select", "CCSC", "cup_fantasy", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_cup_select", "CTBS", "hitbox", 6122, 0.25f, 0.0f, 0.3f, 0.4f, "clear", "cup_fantasy", true},
    {"mp_cup_select", "CTBS", "background_fantasy", 6123, 0.25f, 0.0f, 0.3f, 0.4f, "amber", "cup_fantasy", false},
    {"op_globe", "CTBS", "position", 6130, -0.22f, 0.0f, 0.5f, 0.62f, "bar", nullptr, false},
    {"op_globe", "CGBN", "pos_des", 6131, -0.3f, 0.1f, 0.1f, 0.12f, "clear", nullptr, false},
    {"op_globe", "CGBN", "pos_out", 6132, -0.14f, -0.1f, 0.1f, 0.12f, "clear", nullptr, false},
    {"mp_fe_event_select", "CESN", "event_tag[0]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_event_select", "CANB", "anim", 6133, -0.3f, 0.1f, 0.08f, 0.1f, "pause", "event_tag[0]", false},
    {"mp_fe_event_select", "CTBS", "icon", 6134, -0.3f, 0.1f, 0.1f, 0.12f, "clear", "event_tag[0]", true},
    {"mp_fe_event_select", "CESN", "event_tag[1]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_event_select", "CANB", "anim", 6135, -0.14f, -0.1f, 0.08f, 0.1f, "pause", "event_tag[1]", false},
    {"mp_fe_event_select", "CTBS", "icon", 6136, -0.14f, -0.1f, 0.1f, 0.12f, "clear", "event_tag[1]", true},
    {"mp_fe_event_select", "CANB", "event_info", 6140, 0.25f, 0.0f, 0.36f, 0.5f, "icon", nullptr, false},
    {"mp_fe_event_select", "CBTD", "select_button", 6141, 0.25f, -0.2f, 0.2f, 0.1f, "head", nullptr, true},
    {"op_popup", "CTBS", "unlock_panel_mid", 6170, 0.0f, 0.0f, 0.5f, 0.4f, "white", nullptr, false},
    {"op_popup", "CBTD", "unlock_button_select", 6171, 0.0f, -0.12f, 0.3f, 0.1f, "dot", nullptr, true},
    // the boss the unlock pop-up names, right of its "vs" (the drivers' portraits are flat heads)
    {"op_popup", "CTBS", "unlock_panel_driver", 6182, 0.09f, -0.015f, 0.07f, 0.09f, "head", nullptr, false},
    {"op_popup", "CTBS", "energy_panel_mid", 6172, 0.0f, 0.0f, 0.5f, 0.4f, "white", nullptr, false},
    {"op_popup", "CBTD", "energy_button_cancel", 6173, 0.0f, -0.12f, 0.3f, 0.1f, "grey", nullptr, true},
    {"op_popup", "CBTB", "energy_option1_panel", 6174, -0.15f, 0.05f, 0.14f, 0.12f, "clear", nullptr, true},
    {"mp_fe_buy_modifiers", "CANB", "transition_anim_slots", 6160, 0.0f, 0.25f, 0.7f, 0.16f, "panel", nullptr, false},
    {"mp_fe_buy_modifiers", "CPAL", "play_assist_list_button[0]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_buy_modifiers", "CTBS", "play_assist_list_button_hitbox[0]", 6161, -0.25f, -0.1f, 0.24f, 0.12f, "clear", nullptr, true},
    {"mp_fe_buy_modifiers", "CTBS", "play_assist_list_picture", 6162, -0.25f, -0.1f, 0.24f, 0.12f, "amber", nullptr, false},
    {"mp_fe_buy_modifiers", "CBTD", "race_button", 6163, 0.25f, -0.25f, 0.2f, 0.1f, "head", nullptr, true},
    // the three slots on the bar: each one's icon shows only while an assist fills it
    {"mp_fe_buy_modifiers", "CBPA", "play_assist_slot_button[0]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_buy_modifiers", "CTBS", "icon", 6165, -0.2f, 0.25f, 0.1f, 0.08f, "dot", "play_assist_slot_button[0]", false},
    {"mp_fe_buy_modifiers", "CBPA", "play_assist_slot_button[1]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_buy_modifiers", "CTBS", "icon", 6166, 0.0f, 0.25f, 0.1f, 0.08f, "dot", "play_assist_slot_button[1]", false},
    {"mp_fe_buy_modifiers", "CBPA", "play_assist_slot_button[2]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_buy_modifiers", "CTBS", "icon", 6167, 0.2f, 0.25f, 0.1f, 0.08f, "dot", "play_assist_slot_button[2]", false},
    // the daily spinner's landed icon, beside the bar
    {"mp_fe_buy_modifiers", "CTBS", "random_slot_icon[0]", 6168, 0.45f, 0.25f, 0.1f, 0.1f, "gauge", nullptr, false},
    // a one-button pop-up's answer (acknowledge)
    {"op_popup", "CBTD", "button_short_middle", 6175, 0.0f, -0.12f, 0.3f, 0.1f, "dot", nullptr, true},
    {"mp_fe_main_menu", "CBTB", "settings_button", 6102, -0.2f, -0.2f, 0.2f, 0.1f, "clear", nullptr, true},
    {"mp_fe_main_menu", "CANB", "settings_button_anim", 6103, -0.2f, -0.2f, 0.2f, 0.1f, "amber", nullptr, false},
    {"mp_fe_main_menu", "CBTB", "credits_button", 6104, 0.2f, -0.2f, 0.2f, 0.1f, "clear", nullptr, true},
    {"mp_fe_main_menu", "CANB", "credits_button_anim", 6105, 0.2f, -0.2f, 0.2f, 0.1f, "pause", nullptr, false},
    // the control-method chooser's tilt choice and continue button (hit boxes only)
    {"op_image_tutorial", "CBTB", "button_controls_tilt", 6176, -0.25f, -0.2f, 0.2f, 0.1f, "clear", nullptr, true},
    {"op_image_tutorial", "CBTB", "button_continue", 6177, 0.25f, -0.2f, 0.2f, 0.1f, "clear", nullptr, true},
    // a hint stage's picture, over the screen's middle (white: the picture's own colour shows)
    {"op_image_tutorial", "CTXB", "tutorial_image", 6178, 0.0f, 0.05f, 0.5f, 0.36f, "white", nullptr, false},
    // a two-button pop-up's answers (the equip offer after a purchase: no thanks, equip)
    {"op_popup", "CBTD", "button_short_left", 6179, -0.1f, -0.12f, 0.18f, 0.1f, "grey", nullptr, true},
    {"op_popup", "CBTD", "button_short_right", 6180, 0.1f, -0.12f, 0.18f, 0.1f, "dot", nullptr, true},
    // the standard pop-up's panel (its title and body over it)
    {"op_popup", "CTBS", "panel_middle", 6181, 0.0f, 0.0f, 0.5f, 0.4f, "white", nullptr, false},
};
using kt_menu_screens::kPanelX;
using kt_menu_screens::kPanelY;
constexpr uint32_t kMenuPictureCount = sizeof(kMenuPictures) / sizeof(kMenuPictures[0]);
constexpr const char* kMenuPages[] = {"mp_fe_main_menu", "mp_cup_select", "op_globe", "mp_fe_event_select", "op_popup",
                                     "mp_fe_buy_modifiers", "op_image_tutorial"};
// An event pin's parts besides its picture and icon: the pin stays hidden unless all are there.
constexpr const char* kPinParts[] = {"sparkles", "event_text", "time_text", "lock", "head", "gloss", "ring", "tick", "tick_icon",
                                     "star1_root", "star2_root", "star3_root", "star1_icon", "star2_icon", "star3_icon",
                                     "star1_flash", "star2_flash", "star3_flash", "star1_flash_icon", "star2_flash_icon",
                                     "star3_flash_icon", "star1_flash2", "star2_flash2", "star3_flash2", "star1_flash2_icon",
                                     "star2_flash2_icon", "star3_flash2_icon"};
// The globe's pins by the country of their events' tracks (the sample's two).
struct GlobePin {
  const char* control;
  const char* country;
};
constexpr GlobePin kGlobePins[] = {{"pos_des", "France"}, {"pos_out", "Canada"}};

using kt_menu_screens::same;

// The buttons' and tiles' labels: a label node of the page's screen (the localised text of its
// key, shown and hidden with the screen) and the text it draws through, centred on (x, y).
struct MenuLabel {
  const char* page;
  const char* key;
  float x, y;
};
constexpr MenuLabel kMenuLabels[] = {{"mp_fe_main_menu", "lng_fe_singleplayer", 0.0f, 0.05f},
                                     {"mp_fe_main_menu", "lng_fe_settings", -0.2f, -0.2f},
                                     {"mp_fe_main_menu", "lng_fe_credits", 0.2f, -0.2f},
                                     {"mp_cup_select", "lng_cup_classic", -0.25f, 0.0f},
                                     {"mp_cup_select", "lng_cup_fantasy", 0.25f, 0.0f}};
constexpr uint32_t kLabelFirst = 9500;  // node and element ids of the labels (no other screen uses 9500s)

// Texts the pages fill: the unlock pop-up's (the cup and boss pop-ups) and the standard pop-up's
// over their white panels, and the event card's over its panel (in the card's group, so they
// leave with it). A text is centred on x, its first line's foot at y; a body is wrapped in the
// panel's width.
struct PopupText {
  const char* page;
  const char* control;
  float x, y, height;
  bool wrapped;
};
constexpr PopupText kPopupTexts[] = {{"op_popup", "unlock_text_title", 0.0f, 0.14f, 0.04f, false},
                                     {"op_popup", "unlock_text_body1", 0.0f, 0.08f, 0.026f, true},
                                     {"op_popup", "unlock_text_body2", 0.0f, 0.08f, 0.026f, true},
                                     {"op_popup", "unlock_text_versus", 0.0f, -0.03f, 0.03f, false},
                                     {"mp_fe_event_select", "info_text", 0.25f, 0.19f, 0.036f, false},
                                     {"mp_fe_event_select", "track_text", 0.25f, 0.12f, 0.03f, false},
                                     {"mp_fe_event_select", "special_panel_mode_text", 0.25f, 0.06f, 0.03f, false},
                                     {"mp_fe_event_select", "special_panel_event_text", 0.25f, 0.0f, 0.03f, false},
                                     {"mp_fe_event_select", "special_panel_star_text", 0.25f, -0.06f, 0.03f, false},
                                     {"mp_fe_event_select", "special_panel_unlock_text", 0.25f, -0.12f, 0.026f, false},
                                     {"op_popup", "top_text", 0.0f, 0.14f, 0.04f, false},
                                     {"op_popup", "top_sub_text", 0.0f, 0.08f, 0.026f, true}};
constexpr uint32_t kPopupTextFirst = 9550;

// A default prefab button ("CBTD": the pop-ups' answers, the pages' race buttons): the row's
// element is its hit box, and its body (a picture in the row's colour) and labels are parts of
// their own, all in a group the button shows and hides. Part p of the b-th such button is node
// kButtonPartsFirst + 32 b + p, the body and the labels drawn through the elements of the same
// ids, the group through id + 31; its label parts share one place (a style shows one of them).
constexpr uint32_t kButtonPartsFirst = 9600, kButtonPartStride = 32, kButtonGroup = 31;
constexpr uint32_t kButtonHitboxPart = 0, kButtonObjectPart = 9;
bool isLabelPart(uint32_t part) { return kt_menu_screens::isDefaultButtonLabel(kt_menu_screens::kDefaultButtonParts[part]); }

// Which default button of the screens a row is (its place among the "CBTD" rows).
uint32_t defaultButtonIndex(uint32_t row) {
  uint32_t index = 0;
  for (uint32_t i = 0; i < row; ++i) index += same(kMenuPictures[i].type, "CBTD") ? 1 : 0;
  return index;
}

std::vector<uint32_t> defaultButtonParts(KtUIPackageWriter& w, uint32_t row) {
  const uint32_t first = kButtonPartsFirst + kButtonPartStride * defaultButtonIndex(row);
  std::vector<uint32_t> parts;
  for (uint32_t p = 0; p < kt_menu_screens::kDefaultButtonPartCount; ++p) {
    const char* name = kt_menu_screens::kDefaultButtonParts[p];
    std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(name))}};
    if (p == kButtonHitboxPart) extra.push_back({"elementId", w.u32(kMenuPictures[row].element)});
    if (isLabelPart(p) || p == kButtonObjectPart) extra.push_back({"elementId", w.u32(first + p)});
    const char* type = kt_menu_screens::defaultButtonPartType(name);
    const char code[5] = {type[0], type[1], type[2], type[3], 0};
    parts.push_back(w.node(code, first + p, {}, std::move(extra)));
  }
  return parts;
}

// A default button's group at the row's place: its hit box, body and labels (in the labels'
// layer, over the body).
uint32_t defaultButtonGroup(KtUIPackageWriter& w, uint32_t row) {
  const MenuPicture& p = kMenuPictures[row];
  const uint32_t first = kButtonPartsFirst + kButtonPartStride * defaultButtonIndex(row);
  const std::string name = "menu_button_" + std::to_string(p.element);
  std::vector<uint32_t> parts = {
      ktUiPictureElement(w, name + "_hitbox", p.element, -kPanelX, -kPanelY, p.width, p.height, ktHudPictureModel("clear"))};
  // light bodies ("dot", "grey") sit on the pop-up's white panel without a dark box round the label
  const uint64_t body = ktPagePictureModel(p.colour) != 0 ? ktPagePictureModel(p.colour) : ktHudPictureModel(p.colour);
  parts.push_back(ktUiPictureElement(w, name + "_body", first + kButtonObjectPart, 0, 0, p.width, p.height, body));
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.015f, 0, 1};
  for (uint32_t part = 0; part < kt_menu_screens::kDefaultButtonPartCount; ++part)
    if (isLabelPart(part))
      parts.push_back(w.element(kMenusText, name + "_" + kt_menu_screens::kDefaultButtonParts[part], {{"eLayer.layer", "37"}}, {},
                                {{"transform", w.w.value("matrix4", at)}, {"style", w.text("label")}, {"height", w.f32(0.035f)},
                                 {"wrapping", w.text("clampwidth")}, {"boxWidth", w.f32(p.width - 0.02f)},
                                 {"debugText", w.text("")}, {"elementId", w.u32(first + part)}}));
  const float place[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, 0, 1};
  return w.element(kMenusGeneric, name, {}, std::move(parts),
                   {{"transform", w.w.value("matrix4", place)}, {"elementId", w.u32(first + kButtonGroup)}});
}

// The event card: its control's group holds the texts its page fills.
constexpr const char* kCardPage = "mp_fe_event_select";
constexpr const char* kCardControl = "event_info";

// Text i of kPopupTexts, placed from (x0, y0).
uint32_t popupText(KtUIPackageWriter& w, uint32_t i, float x0, float y0, const KtUIPackageWriter::Params& params = {}) {
  const PopupText& t = kPopupTexts[i];
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x - x0, t.y - y0, 0, 1};
  std::vector<KtUIPackageWriter::Entry> extra = {{"transform", w.w.value("matrix4", at)}, {"style", w.text("label")},
                                                 {"height", w.f32(t.height)}, {"debugText", w.text("")},
                                                 {"elementId", w.u32(kPopupTextFirst + i)},
                                                 {"boxWidth", w.f32(same(t.page, "op_popup") ? 0.46f : 0.34f)}};
  extra.push_back({"wrapping", w.text(t.wrapped ? "wordwrap" : "clampwidth")});
  return w.element(kMenusText, std::string("popup_") + t.control, params, {}, std::move(extra));
}

uint32_t menuControl(KtUIPackageWriter& w, uint32_t index, std::vector<uint32_t> children) {
  const MenuPicture& p = kMenuPictures[index];
  std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(p.control))}};
  if (same(p.type, "CBTD")) {
    children = defaultButtonParts(w, index);
    extra.push_back({"elementId", w.u32(kButtonPartsFirst + kButtonPartStride * defaultButtonIndex(index) + kButtonGroup)});
  } else if (p.element != 0) {
    extra.push_back({"elementId", w.u32(p.element)});
  }
  for (const GlobePin& pin : kGlobePins)
    if (same(pin.control, p.control)) {
      // the pin's key is the country name's hash, read back as a signed id
      const double id = static_cast<int32_t>(KtHash::djb2(pin.country));
      extra.push_back({"globeId", w.w.value("double", &id)});
    }
  if (same(p.type, "CESN"))
    for (uint32_t k = 0; k < sizeof(kPinParts) / sizeof(kPinParts[0]); ++k)
      children.push_back(w.node("CTBS", kMenusFirst + 200 + 40 * index + k, {}, {{"controlId", w.u32(KtHash::djb2(kPinParts[k]))}}));
  char type[5] = {p.type[0], p.type[1], p.type[2], p.type[3], 0};
  return w.node(type, kMenusFirst + index, std::move(children), extra);
}
} // namespace

std::vector<uint32_t> frontEndMenuScreens(KtUIPackageWriter& w) {
  std::vector<uint32_t> screens;
  uint32_t screenId = kMenusFirst + 90;
  for (const char* page : kMenuPages) {
    std::vector<uint32_t> controls;
    for (uint32_t i = 0; i < kMenuPictureCount; ++i) {
      const MenuPicture& p = kMenuPictures[i];
      if (!same(p.page, page) || p.parent != nullptr) continue;
      std::vector<uint32_t> children;
      for (uint32_t c = 0; c < kMenuPictureCount; ++c)
        if (same(kMenuPictures[c].page, page) && same(kMenuPictures[c].parent, p.control)) children.push_back(menuControl(w, c, {}));
      controls.push_back(menuControl(w, i, std::move(children)));
    }
    for (uint32_t i = 0; i < sizeof(kPopupTexts) / sizeof(kPopupTexts[0]); ++i)
      if (same(kPopupTexts[i].page, page))
        controls.push_back(w.node("CSTB", kPopupTextFirst + i, {},
                                  {{"controlId", w.u32(KtHash::djb2(kPopupTexts[i].control))},
                                   {"elementId", w.u32(kPopupTextFirst + i)}}));
    for (uint32_t i = 0; i < sizeof(kMenuLabels) / sizeof(kMenuLabels[0]); ++i)
      if (same(kMenuLabels[i].page, page))
        controls.push_back(w.node("UILB", kLabelFirst + i, {},
                                  {{"stringId", w.text(kMenuLabels[i].key)}, {"localiseString", w.w.boolean(true)},
                                   {"elementId", w.u32(kLabelFirst + i)}}));
    screens.push_back(w.node("SNBS", screenId++, std::move(controls),
                             {{"priority", w.u32(20)},
                              {"scenename", w.text("frontend")},
                              {"pageId", w.u32(KtHash::djb2(page))},
                              {"visible", w.w.boolean(false)}}));
  }
  return screens;
}

uint32_t frontEndMenuLayout(KtUIPackageWriter& w) {
  std::vector<uint32_t> pictures;
  // the labels in a layer of their own over the pictures (higher layers draw over lower), the
  // line's foot a little under the button's middle
  std::vector<uint32_t> labels;
  for (uint32_t i = 0; i < kMenuPictureCount; ++i) {
    const MenuPicture& p = kMenuPictures[i];
    if (p.element == 0) continue;
    if (same(p.type, "CBTD")) {
      pictures.push_back(defaultButtonGroup(w, i));
      continue;
    }
    if (same(p.control, kCardControl)) {
      // the card's group: its panel and the texts the page fills over it
      std::vector<uint32_t> card = {ktUiPictureElement(w, "menu_card_panel", 0, 0, 0, p.width, p.height, ktHudPictureModel(p.colour))};
      for (uint32_t t = 0; t < sizeof(kPopupTexts) / sizeof(kPopupTexts[0]); ++t)
        if (same(kPopupTexts[t].page, kCardPage)) card.push_back(popupText(w, t, p.x, p.y, {{"eLayer.layer", "37"}}));
      const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, 0, 1};
      pictures.push_back(w.element(kMenusGeneric, "menu_card", {}, std::move(card),
                                   {{"transform", w.w.value("matrix4", at)}, {"elementId", w.u32(p.element)}}));
      continue;
    }
    const float x = p.hit ? p.x - kPanelX : p.x, y = p.hit ? p.y - kPanelY : p.y;
    pictures.push_back(ktUiPictureElement(w, std::string("menu_picture_") + std::to_string(p.element), p.element, x, y, p.width,
                                          p.height, ktHudPictureModel(p.colour)));
  }
  for (uint32_t i = 0; i < sizeof(kMenuLabels) / sizeof(kMenuLabels[0]); ++i) {
    const MenuLabel& l = kMenuLabels[i];
    // a centred line is centred in its box, which stands centred on the transform's x
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, l.x, l.y - 0.015f, 0, 1};
    labels.push_back(w.element(kMenusText, "menu_label_" + std::to_string(i), {}, {},
                               {{"transform", w.w.value("matrix4", at)}, {"style", w.text("label")}, {"debugText", w.text("")},
                                {"elementId", w.u32(kLabelFirst + i)}, {"boxWidth", w.f32(0.34f)}}));
  }
  for (uint32_t i = 0; i < sizeof(kPopupTexts) / sizeof(kPopupTexts[0]); ++i)
    if (!same(kPopupTexts[i].page, kCardPage)) labels.push_back(popupText(w, i, 0.0f, 0.0f));
  // the page's title, right of the help row along the top
  const float titleAt[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.16f, 0.355f, 0, 1};
  labels.push_back(w.element(kMenusText, "page_title", {}, {},
                             {{"transform", w.w.value("matrix4", titleAt)}, {"style", w.text("page_title")}, {"debugText", w.text("")},
                              {"elementId", w.u32(kPageTitleElement)}, {"boxWidth", w.f32(0.4f)}}));
  // as the grid's card stands
  const float centre[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, kPanelX, kPanelY, 0, 1};
  pictures.push_back(w.element(kMenusGeneric, "menu_labels", {{"eLayer.layer", "37"}}, labels));
  return w.element(kMenusGeneric, "menu_panel", {{"ePass.passId", "2d"}, {"eLayer.layer", "34"}}, pictures,
                   {{"transform", w.w.value("matrix4", centre)}});
}
