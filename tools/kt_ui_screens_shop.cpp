// The shop's sample screen: the exit and home buttons top right, the seven category buttons
// across the middle, the square list's rows below them (each a panel with its name, price and
// purchased ribbon), the information panel's text and buy button at the bottom.
#include "kt_ui_screens_shop.h"

#include "kt_ui_hud_screens.h"
#include "kt_ui_picture_builder.h"
#include "kt_ui_screens_pages.h"

#include "base/text/kt_hash.h"

#include <string>
#include <vector>

namespace {
constexpr uint32_t kShopGeneric = 0x0F4F70A5u;
constexpr uint32_t kShopText = 0x0F52786Fu;
// Node ids from 2000, element ids from 3000: a child's node 2000 + n, its element 3000 + n;
// the lists' and the category buttons' parts from 2200 and 3200.
constexpr uint32_t kShopNode = 2000, kShopElement = 3000, kShopPartNode = 2200, kShopPartElement = 3200;
constexpr uint32_t kShopRows = 4;  // three on screen and the list's off-screen one
constexpr uint32_t kShopCategoryButtons = 7;

// A hit box draws nothing; it stands where the picture it answers for is drawn.
enum ShopLook : uint32_t { kNothing, kPicture, kLine, kHitBox };
using kt_menu_screens::kPanelX;
using kt_menu_screens::kPanelY;
// A child of the page: its control type and what its element draws, (x, y) package units from
// the screen's centre, y up (on kova's 1024 x 768 window a unit is about 667 pixels across and
// 889 down). A line given a width is centred in a box that wide (a height: its text's); a
// default prefab button ("CBTD") is its hit box, its labels over it.
struct ShopChild {
  const char* name;
  const char* type;
  ShopLook look;
  float x, y, width, height;
  const char* colour;  // a picture's colour, or a text's style
};
// The page's children in its own order; the category buttons and the lists come apart.
const ShopChild kShopChildren[] = {
    {"screen_hitbox", "CTBS", kHitBox, 0.0f, 0.0f, 1.1f, 0.8f, "clear"},
    // the shop's backdrop, shown for the whole visit: its texts read on it, not on the sky
    // it stops short of the currency's column on the right, and the exit and home buttons stand
    // left of it: the stars and gems the shop sells stay in view
    {"transition_anim", "CTBS", kPicture, -0.02f, 0.0f, 1.12f, 0.84f, "lamp"},
    {"title", "CSTB", kLine, -0.5f, 0.36f, 0, 0, "grid"},
    {"exit_button", "CBTB", kPicture, 0.38f, 0.36f, 0.13f, 0.07f, "pause"},
    {"home_button", "CBTB", kPicture, 0.24f, 0.36f, 0.13f, 0.07f, "pause"},
    // the buy button's picture: the panel's root shows with the panel (the button is a hit box)
    {"info_panel_anim", "CTBS", kPicture, 0.38f, -0.32f, 0.16f, 0.08f, "gauge"},
    {"info_panel_text", "CSTB", kLine, -0.45f, -0.3f, 0, 0, "grid"},
    {"info_panel_buy_button", "CBTD", kHitBox, 0.38f, -0.32f, 0.16f, 0.08f, "clear"},
    {"info_panel_powerup_text", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"info_panel_vip_text", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"info_panel_offer_text", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"info_panel_powerup1", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"info_panel_powerup2", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"info_panel_powerup3", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"info_panel_energy_background", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"info_panel_energy_background_gold", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"info_panel_energy_root", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"pane_anim", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"categories_container", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"portrait_container", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"portrait_scroll_bar_container", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"portrait_left_arrow", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"portrait_right_arrow", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"square_container", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"square_scroll_bar_container", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"square_left_arrow", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"square_right_arrow", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"currency_container", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"gems_count", "CSTB", kLine, -0.5f, 0.3f, 0, 0, "grid"},
    {"gems_icon", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"stars_count", "CSTB", kLine, -0.3f, 0.3f, 0, 0, "grid"},
    {"stars_icon", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_anim", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_selected_item_background", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_item_cashback", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_selected_item_name", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_selected_item_driver", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_selected_item_outfit", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_selected_item_kart", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_selected_item_track", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_selected_item_track_country", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_selected_item_cost_container", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_selected_item_current_cost", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_selected_item_previous_cost", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_selected_item_cost_strikethrough", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_selected_item_star_gem_icon", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_selected_item_buy_button", "CBTB", kPicture, -0.2f, -0.32f, 0.16f, 0.08f, "gauge"},
    {"upsell_offer_background", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_cashback", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_name", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_sticker", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_sticker_colour", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_sticker_text_small", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_sticker_text_large", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_outfit_kart", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_outfit_kart_outfit", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_outfit_kart_kart", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_2_outfits", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_2_outfits_0", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_2_outfits_1", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_2_drivers", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_2_drivers_0", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_2_drivers_1", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_2_karts", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_2_karts_0", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_2_karts_1", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_2_tracks", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_2_tracks_0", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_2_tracks_1", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_2_tracks_0_country", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_2_tracks_1_country", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_cost_container", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_current_cost", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_previous_cost", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_cost_strikethrough", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_star_gem_icon", "CTBS", kNothing, 0, 0, 0, 0, nullptr},
    {"upsell_offer_buy_button", "CBTB", kPicture, 0.1f, -0.32f, 0.16f, 0.08f, "gauge"},
    {"upsell_offer_cancel_button", "CBTB", kPicture, -0.05f, -0.32f, 0.1f, 0.08f, "pause"},
};
constexpr uint32_t kShopChildCount = sizeof(kShopChildren) / sizeof(kShopChildren[0]);
static_assert(kShopChildCount + kShopCategoryButtons == 85, "the page binds 85 children");

// Category buttons across the middle; the square rows below them, the last off the screen.
constexpr float kCategoryX0 = -0.45f, kCategoryStep = 0.15f, kCategoryY = 0.16f;
constexpr float kRowX[kShopRows] = {-0.3f, 0.0f, 0.3f, 0.9f};
constexpr float kRowY = -0.08f, kRowWidth = 0.24f, kRowHeight = 0.2f;
// A row's parts: its panel, name, price and the ribbon that says it is owned.
struct ShopRowPart {
  const char* name;
  const char* type;
  ShopLook look;
  float x, y, width, height;
  const char* colour;
};
const ShopRowPart kRowParts[] = {
    {"hitbox", "CTBS", kHitBox, 0, 0, kRowWidth, kRowHeight, "clear"},
    {"panel_background", "CTBS", kPicture, 0, 0, kRowWidth, kRowHeight, "bar"},
    {"text", "CSTB", kLine, 0.0f, 0.06f, kRowWidth - 0.02f, 0.032f, "grid"},
    {"current_cost", "CSTB", kLine, 0.0f, 0.0f, kRowWidth - 0.02f, 0.032f, "grid"},
    {"purchased_ribbon", "CTBS", kPicture, 0, -0.06f, kRowWidth, 0.06f, "white"},
    {"purchased_ribbon_text", "CSTB", kLine, 0.0f, -0.075f, kRowWidth - 0.02f, 0.032f, "shop_ribbon"},
};
constexpr uint32_t kRowPartCount = sizeof(kRowParts) / sizeof(kRowParts[0]);
constexpr uint32_t kRowStride = 10;  // ids a row takes
constexpr uint32_t kCategoryPartsAt = 500;  // a category button's ids from here (after the lists)
// The list's markers: three rows on screen, the off-screen row's and the one before the first.
constexpr uint32_t kShopMarkers = kShopRows + 1, kMarkersAt = 60;
// The squares' list (offers, tracks, licences) and the portraits' (every other category): a
// list's ids from its stride on.
struct ShopList {
  const char* name;
  const char* rowType;
  const char* rowName;
};
constexpr ShopList kShopListKinds[] = {{"list_squares", "CSSI", "square_item"}, {"list_portraits", "CSPI", "portrait_item"}};
constexpr uint32_t kShopLists = 2, kListStride = 200;

uint32_t childElement(uint32_t i) { return kShopElement + i; }

// The exit and home buttons' labels (each a label node of the page and a line in its button's
// picture, so it leaves with the button): the exit closes the shop, home goes back to its grid.
// Each has a small icon left of its label, in the colour of the help row's tab of the same kind
// (back white, shop orange).
struct ShopLabel {
  const char* button;
  const char* key;
  const char* icon;  // the icon's picture colour
};
constexpr ShopLabel kShopLabels[] = {{"exit_button", "lng_back", "white"}, {"home_button", "lng_shop_title", "amber"}};
constexpr uint32_t kShopLabelsAt = 180;  // node and element ids past the children's
constexpr uint32_t kShopIconsAt = 190;   // the icons' element ids
// An icon's size and place in its button, package units from the button's middle; the label's box
// starts right of it.
constexpr float kIconWidth = 0.02f, kIconHeight = 0.028f, kIconX = -0.052f, kLabelLeft = -0.042f;
// The category tiles' icons, one colour each over the tile's name (none the list's purple or the
// buy button's blue, which the shop's frame checks count).
constexpr const char* kCategoryIcons[] = {"dot", "head", "amber", "pause", "icon", "white", "panel"};
static_assert(sizeof(kCategoryIcons) / sizeof(kCategoryIcons[0]) == kShopCategoryButtons, "an icon a category");

uint64_t pictureModel(const char* colour) {
  const uint64_t own = ktPagePictureModel(colour);
  return own != 0 ? own : ktHudPictureModel(colour);
}

uint32_t placed(KtUIPackageWriter& w, const std::string& name, uint32_t elementId, float x, float y,
                std::vector<uint32_t> children) {
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
  return w.element(kShopGeneric, name, {}, std::move(children),
                   {{"transform", w.w.value("matrix4", at)}, {"elementId", w.u32(elementId)}});
}

uint32_t look(KtUIPackageWriter& w, const std::string& name, uint32_t elementId, ShopLook kind, float x, float y,
              float width, float height, const char* colour) {
  if (kind == kPicture) {
    std::vector<uint32_t> labels;
    for (uint32_t l = 0; l < sizeof(kShopLabels) / sizeof(kShopLabels[0]); ++l) {
      if (name != std::string("shop_") + kShopLabels[l].button) continue;
      // the line undoes the picture's scale and stands where the buttons' labels do, right of
      // the icon; centring moves it half its box in the picture's units, so it starts that far
      // the other way
      const float box = 0.5f * width - 0.005f - kLabelLeft, mid = kLabelLeft + 0.5f * box;
      const float at[16] = {1 / width, 0, 0, 0, 0, 1 / height, 0, 0, 0, 0, 1, 0, mid / width + 0.5f * box * (1 - 1 / width), -0.012f / height, 0, 1};
      // the icon, in the picture's units
      labels.push_back(ktUiPictureElement(w, name + "_icon", kShopElement + kShopIconsAt + l, kIconX / width, 0, kIconWidth / width,
                                          kIconHeight / height, pictureModel(kShopLabels[l].icon), {{"eLayer.layer", "8"}}));
      labels.push_back(w.element(kShopText, name + "_label", {{"eLayer.layer", "8"}}, {},
                                 {{"transform", w.w.value("matrix4", at)}, {"style", w.text("grid")},
                                  {"halign", w.text("centre")}, {"wrapping", w.text("clampwidth")},
                                  {"boxWidth", w.f32(box)}, {"height", w.f32(0.034f)}, {"debugText", w.text("")},
                                  {"elementId", w.u32(kShopElement + kShopLabelsAt + l)}}));
    }
    return ktUiPictureElement(w, name, elementId, x, y, width, height, pictureModel(colour), {},
                              std::move(labels));
  }
  if (kind == kHitBox)
    return ktUiPictureElement(w, name, elementId, x, y, width, height, ktHudPictureModel("clear"));
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
  std::vector<KtUIPackageWriter::Entry> extra = {{"transform", w.w.value("matrix4", at)}, {"style", w.text(colour)},
                                                 {"debugText", w.text("")}, {"elementId", w.u32(elementId)}};
  if (width > 0.0f) {
    // centred on x in its box, squeezed to stay inside it
    extra.push_back({"boxWidth", w.f32(width)});
    extra.push_back({"halign", w.text("centre")});
    extra.push_back({"wrapping", w.text("clampwidth")});
  }
  if (height > 0.0f) extra.push_back({"height", w.f32(height)});
  // its own layer: over the pictures beside it
  return w.element(kShopText, name, {{"eLayer.layer", "8"}}, {}, std::move(extra));
}

// A default prefab button's part ids: part p of the page's child i is node kShopPartNode +
// kButtonPartsAt + 32 i + p (its element the same past kShopPartElement); its label parts share
// one place over the button (a style shows one), the price under them.
constexpr uint32_t kButtonPartsAt = 700;
uint32_t buttonPart(uint32_t child, uint32_t part) { return kButtonPartsAt + 32 * child + part; }
using kt_menu_screens::isDefaultButtonLabel;
} // namespace

uint32_t shopScreen(KtUIPackageWriter& w) {
  const auto bound = [&w](const char* type, uint32_t id, const std::string& name, uint32_t element,
                          std::vector<uint32_t> children = {}, std::vector<KtUIPackageWriter::Entry> more = {}) {
    std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(name.c_str()))}};
    if (element != 0) extra.push_back({"elementId", w.u32(element)});
    for (auto& entry : more) extra.push_back(std::move(entry));
    char code[5] = {type[0], type[1], type[2], type[3], 0};
    return w.node(code, id, std::move(children), std::move(extra));
  };
  std::vector<uint32_t> controls;
  for (uint32_t i = 0; i < kShopChildCount; ++i) {
    const ShopChild& c = kShopChildren[i];
    if (!kt_menu_screens::same(c.type, "CBTD")) {
      controls.push_back(bound(c.type, kShopNode + i, c.name, c.look == kNothing ? 0 : childElement(i)));
      continue;
    }
    std::vector<uint32_t> parts;
    for (uint32_t p = 0; p < kt_menu_screens::kDefaultButtonPartCount; ++p) {
      const std::string part = kt_menu_screens::kDefaultButtonParts[p];
      const bool drawn = isDefaultButtonLabel(part) || part == "button_text_price";
      const uint32_t element = part == "button_hitbox" ? childElement(i) : drawn ? kShopPartElement + buttonPart(i, p) : 0;
      parts.push_back(bound(kt_menu_screens::defaultButtonPartType(part), kShopPartNode + buttonPart(i, p), part, element));
    }
    controls.push_back(bound(c.type, kShopNode + i, c.name, 0, std::move(parts)));
  }
  for (uint32_t l = 0; l < sizeof(kShopLabels) / sizeof(kShopLabels[0]); ++l)
    controls.push_back(w.node("UILB", kShopNode + kShopLabelsAt + l, {},
                              {{"stringId", w.text(kShopLabels[l].key)}, {"localiseString", w.w.boolean(true)},
                               {"elementId", w.u32(kShopElement + kShopLabelsAt + l)}}));
  for (uint32_t k = 0; k < kShopCategoryButtons; ++k) {
    const uint32_t at = kCategoryPartsAt + 4 * k;
    controls.push_back(bound("CSCB", kShopPartNode + at, "category_button[" + std::to_string(k) + "]", kShopPartElement + at,
                             {bound("CTBS", kShopPartNode + at + 1, "hitbox", kShopPartElement + at + 1),
                              bound("CSTB", kShopPartNode + at + 2, "text", kShopPartElement + at + 2)}));
  }
  // the two lists (the squares' and the portraits', in one place: a category shows one), each
  // with its touch area, its rows (each a panel the list binds an item to) and its markers
  for (uint32_t l = 0; l < kShopLists; ++l) {
    const ShopList& list = kShopListKinds[l];
    const uint32_t listId = KtHash::djb2(list.name), base = kListStride * l;
    controls.push_back(bound("CLST", kShopPartNode + base + 90, list.name, kShopPartElement + base + 90, {},
                             {{"listId", w.u32(listId)}}));
    for (uint32_t r = 0; r < kShopRows; ++r) {
      const uint32_t at = base + kRowStride * r;
      std::vector<uint32_t> parts;
      for (uint32_t p = 0; p < kRowPartCount; ++p)
        parts.push_back(bound(kRowParts[p].type, kShopPartNode + at + 1 + p, kRowParts[p].name,
                              kRowParts[p].look == kNothing ? 0 : kShopPartElement + at + 1 + p));
      controls.push_back(bound(list.rowType, kShopPartNode + at, std::string(list.rowName) + "[" + std::to_string(r) + "]",
                               kShopPartElement + at, std::move(parts), {{"listId", w.u32(listId)}, {"buttonId", w.u32(r)}}));
    }
    for (uint32_t m = 0; m < kShopMarkers; ++m) {
      const char* kind = m < kShopRows - 1 ? "on" : m == kShopRows - 1 ? "bottom" : "top";
      const uint32_t nodeId = m < kShopRows - 1 ? m : 0;
      controls.push_back(bound("CBTN", kShopPartNode + base + kMarkersAt + m,
                               std::string(list.rowName) + "_marker[" + std::to_string(m) + "]",
                               kShopPartElement + base + kMarkersAt + m, {},
                               {{"listId", w.u32(listId)}, {"nodeTypeId", w.u32(KtHash::djb2(kind))}, {"nodeId", w.u32(nodeId)}}));
    }
  }
  // hidden until the page shows it
  return w.node("SNBS", kShopNode + 199, std::move(controls),
                {{"priority", w.u32(120)}, {"scenename", w.text("frontend")}, {"pageId", w.u32(KtHash::djb2("mp_shop"))},
                 {"visible", w.w.boolean(false)}});
}

uint32_t shopLayout(KtUIPackageWriter& w) {
  std::vector<uint32_t> elements;
  for (uint32_t i = 0; i < kShopChildCount; ++i) {
    const ShopChild& c = kShopChildren[i];
    if (c.look != kNothing)
      elements.push_back(look(w, std::string("shop_") + c.name, childElement(i), c.look, c.x, c.y, c.width, c.height, c.colour));
    if (!kt_menu_screens::same(c.type, "CBTD")) continue;
    for (uint32_t p = 0; p < kt_menu_screens::kDefaultButtonPartCount; ++p) {
      const std::string part = kt_menu_screens::kDefaultButtonParts[p];
      const std::string name = std::string("shop_") + c.name + "_" + part;
      if (isDefaultButtonLabel(part))
        elements.push_back(look(w, name, kShopPartElement + buttonPart(i, p), kLine, c.x, c.y - 0.012f, c.width - 0.02f, 0.032f, "label"));
      else if (part == "button_text_price")
        elements.push_back(look(w, name, kShopPartElement + buttonPart(i, p), kLine, c.x, c.y - 0.07f, c.width, 0.028f, "grid"));
    }
  }
  for (uint32_t k = 0; k < kShopCategoryButtons; ++k) {
    const uint32_t at = kShopPartElement + kCategoryPartsAt + 4 * k;
    const std::string name = "shop_category" + std::to_string(k);
    // a dark tile under the button's hit box (its white name reads on it), the name squeezed inside it
    elements.push_back(placed(w, name, at, kCategoryX0 + kCategoryStep * static_cast<float>(k), kCategoryY,
                              {look(w, name + "_tile", 0, kPicture, 0, -0.02f, 0.14f, 0.14f, "tile"),
                               ktUiPictureElement(w, name + "_icon", 0, 0, 0.02f, 0.04f, 0.03f, pictureModel(kCategoryIcons[k]),
                                                  {{"eLayer.layer", "8"}}),
                               look(w, name + "_hitbox", at + 1, kHitBox, 0, 0, 0.12f, 0.1f, "clear"),
                               look(w, name + "_text", at + 2, kLine, 0, -0.03f, 0.13f, 0.024f, "grid")}));
  }
  std::vector<uint32_t> rows;
  for (uint32_t l = 0; l < kShopLists; ++l) {
    const uint32_t base = kShopPartElement + kListStride * l;
    const std::string list = std::string("shop_") + kShopListKinds[l].rowName;
    rows.push_back(look(w, list + "_touch", base + 90, kPicture, 0, kRowY, 0.9f, kRowHeight, "clear"));
    for (uint32_t r = 0; r < kShopRows; ++r) {
      const uint32_t at = base + kRowStride * r;
      const std::string name = list + std::to_string(r);
      std::vector<uint32_t> parts;
      for (uint32_t p = 0; p < kRowPartCount; ++p) {
        const ShopRowPart& part = kRowParts[p];
        parts.push_back(look(w, name + "_" + part.name, at + 1 + p, part.look, part.x, part.y, part.width, part.height, part.colour));
      }
      rows.push_back(placed(w, name, at, kRowX[r], kRowY, std::move(parts)));
    }
    for (uint32_t m = 0; m < kShopMarkers; ++m)
      rows.push_back(placed(w, list + "_marker" + std::to_string(m), base + kMarkersAt + m,
                            m < kShopRows ? kRowX[m] : 2 * kRowX[0] - kRowX[1], kRowY, {}));
  }
  elements.insert(elements.end(), rows.begin(), rows.end());
  // from the screen's centre, as the HUD is; over the HUD and the reels
  const float centre[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.576f, -0.432f, 0, 1};
  return w.element(kShopGeneric, "shop_panel", {{"ePass.passId", "2d"}, {"eLayer.layer", "7"}}, elements,
                   {{"transform", w.w.value("matrix4", centre)}, {"elementId", w.u32(kShopElement + 199)}});
}
