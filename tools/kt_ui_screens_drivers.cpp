// The driver pages' sample screens: the help buttons across the top, the driver panel's controls
// on the right, a picture per page behind its list, the perks page's list of perk rows with its
// equip button, and the kart and outfit pages' lists of livery tiles (picture, lock, trophy, tick).
#include "kt_ui_screens_drivers.h"

#include "kt_ui_hud_screens.h"
#include "kt_ui_picture_builder.h"
#include "kt_ui_screens_pages.h"

#include "base/text/kt_hash.h"

#include <string>

namespace {
constexpr uint32_t kDriversGeneric = 0x0F4F70A5u;
// Node and element ids from 17300; the perks list's from 17400, the kart list's from 17500, the
// outfit list's from 17600 and the driver list's from 17700.
constexpr uint32_t kDriversFirst = 17300;
// The panel's offset: from the canvas's corner to its middle. A control's hit box draws nothing
// and stands where its picture beside it ("_look") is drawn.
using kt_menu_screens::kPanelX;
using kt_menu_screens::kPanelY;
constexpr uint32_t kLookIds = 40, kRowLookIds = 10, kButtonTextIds = 60;
constexpr uint32_t kDriversText = 0x0F52786Fu;

// How a control's picture (its "look") shows. A game control is hidden until its page or
// overlay shows it, so a look that must follow its control is the control's child: an engine
// label node without text, visible whenever its parent is. A page's own backdrop, which no page
// binds, is a label of the screen and shows with it. A plain button ("CBTP") shows its look and
// its text child with itself; the text is the key the overlay gives the button.
enum class Look { kChild, kScreen, kButton };

// A control and its picture: centre (x, y) from the screen's middle in package units (a unit is
// about 0.65 of kova's 4:3 window's width and 1.16 of its height; y up), size and HUD colour.
struct DriverPicture {
  const char* screen;   // the page or overlay
  const char* type;     // the control's class code
  const char* control;  // the name the page binds (a picture of its own: a name no page binds)
  float x, y, width, height;
  const char* colour;
  Look look;
};

// Screen points on kova's 4:3 window (0..1, y down): the help row's back (0.17, 0.06) and driver
// tab (0.43, 0.06) on event select (back, shop, goals, driver); the panel's main button (0.70,
// 0.82) and first perk slot (0.62, 0.41); the perks page's first row (0.21, 0.38) and equip button
// (0.70, 0.82).
constexpr DriverPicture kDriverPictures[] = {
    {"op_help_buttons", "CBHB", "button0", -0.5f, 0.38f, 0.1f, 0.08f, "pause", Look::kChild},
    {"op_help_buttons", "CBHB", "button1", -0.37f, 0.38f, 0.1f, 0.08f, "dot", Look::kChild},
    {"op_help_buttons", "CBHB", "button2", -0.24f, 0.38f, 0.1f, 0.08f, "dot", Look::kChild},
    {"op_help_buttons", "CBHB", "button3", -0.11f, 0.38f, 0.1f, 0.08f, "dot", Look::kChild},
    // it and the panel's backing stop short of the currency's column on the right, whose gem
    // count they would cover
    {"op_driver_panel", "CBTP", "pill_button", 0.3f, 0.25f, 0.33f, 0.08f, "logo", Look::kButton},
    {"op_driver_panel", "CBTB", "panel_button", 0.5f, 0.25f, 0.06f, 0.06f, "dot", Look::kChild},
    {"op_driver_panel", "CBTB", "summary_button_perk[0]", 0.18f, 0.07f, 0.1f, 0.09f, "icon", Look::kChild},
    {"op_driver_panel", "CBTB", "summary_button_perk[1]", 0.3f, 0.07f, 0.1f, 0.09f, "icon", Look::kChild},
    {"op_driver_panel", "CBTB", "summary_button_perk[2]", 0.42f, 0.07f, 0.1f, 0.09f, "icon", Look::kChild},
    {"op_driver_panel", "CBTB", "summary_button_kart", 0.21f, -0.14f, 0.16f, 0.1f, "amber", Look::kChild},
    {"op_driver_panel", "CBTB", "select_hitbox", 0.39f, -0.1f, 0.16f, 0.12f, "amber", Look::kChild},
    {"op_driver_panel", "CBTP", "pill_button_sub", 0.335f, -0.29f, 0.32f, 0.09f, "head", Look::kButton},
    {"mp_fe_driver_select", "CTBS", "driver_select_backdrop", -0.25f, 0.0f, 0.5f, 0.5f, "gauge", Look::kScreen},
    {"mp_fe_driver_summary", "CTBS", "driver_summary_backdrop", -0.25f, 0.0f, 0.5f, 0.5f, "panel", Look::kScreen},
    {"mp_fe_driver_outfit", "CTBS", "driver_outfit_backdrop", -0.25f, 0.0f, 0.5f, 0.5f, "amber", Look::kScreen},
    {"mp_fe_driver_kart", "CTBS", "driver_kart_backdrop", -0.25f, 0.0f, 0.5f, 0.5f, "bar", Look::kScreen},
    {"mp_fe_driver_perks", "CBTP", "perkinfo_equip_button", 0.335f, -0.28f, 0.3f, 0.08f, "head", Look::kButton},
    // the panel's backing, under its controls while the overlay is on
    {"op_driver_panel", "CTBS", "panel_backing", 0.31f, -0.025f, 0.43f, 0.69f, "sky", Look::kScreen},
};
constexpr uint32_t kDriverPictureCount = sizeof(kDriverPictures) / sizeof(kDriverPictures[0]);
// The help row's kinds: the overlay names a button's image by its kind's override, which tints
// the sample's image (a small square over the label) in the kind's colour. Every page asks for
// a prefix of back, shop, goals and driver, so a position's label is its kind's.
struct HelpKind {
  const char* override;
  const char* key;  // the label of the position showing this kind
  uint32_t tint[3];
};
constexpr HelpKind kHelpKinds[] = {{"HelpButton.Back", "lng_back", {255, 255, 255}},
                                   {"HelpButton.Shop", "lng_shop_title", {255, 140, 0}},
                                   {"HelpButton.Goals", "lng_my_goals_title", {40, 200, 60}},
                                   {"HelpButton.Settings", "lng_fe_settings", {120, 120, 140}},
                                   {"HelpButton.Driver", "lng_driver", {40, 90, 230}}};
// the kinds by position: back, shop, goals, driver
constexpr uint32_t kHelpPositionKind[] = {0, 1, 2, 4};
// Per help button ten ids from 17900: its image, then its label.
constexpr uint32_t kHelpImagesFirst = 17900;
// The panel's titles and the livery's description: text controls the overlay binds, shows and
// fills; their lines start at (x, y), the foot of the line. The summary's titles stand over the
// perk slots and the kart card; the outfit and kart pages' info over the empty middle of the panel.
struct DriverText {
  const char* screen;
  const char* control;
  uint32_t id;  // node and element
  float x, y;
};
constexpr DriverText kDriverTexts[] = {{"op_driver_panel", "summary_title_upgrades", 17380, 0.14f, 0.15f},
                                       {"op_driver_panel", "summary_title_car", 17381, 0.14f, -0.035f},
                                       {"op_driver_panel", "custom_text_title", 17382, 0.14f, 0.15f},
                                       {"op_driver_panel", "custom_text", 17383, 0.14f, 0.07f}};
// The panel's views: a root control per view whose element groups the view's pictures and texts,
// so the overlay shows and hides a view whole. A control's hit box stays outside its root.
struct DriverRoot {
  const char* name;
  uint32_t id;  // node and element
  const char* members[6];
};
constexpr DriverRoot kDriverRoots[] = {
    {"summary_root", 17385,
     {"summary_title_upgrades", "summary_title_car", "summary_button_kart", "summary_button_perk[0]", "summary_button_perk[1]",
      "summary_button_perk[2]"}},
    {"custom_root", 17386, {"custom_text_title", "custom_text"}}};
// The root a control's look or text belongs to; null: the panel's.
const DriverRoot* rootOf(const char* control) {
  for (const DriverRoot& root : kDriverRoots)
    for (const char* member : root.members)
      if (member != nullptr && std::string(member) == control) return &root;
  return nullptr;
}
// The large portrait of the driver in view, left of the panel, over the page's backdrop.
constexpr uint32_t kPortraitImage = 17384;
constexpr float kPortraitX = -0.25f, kPortraitY = 0.02f, kPortraitWidth = 0.24f, kPortraitHeight = 0.36f;
constexpr const char* kDriverScreens[] = {"op_help_buttons",      "op_driver_panel",     "mp_fe_driver_select",
                                          "mp_fe_driver_summary", "mp_fe_driver_outfit", "mp_fe_driver_kart",
                                          "mp_fe_driver_perks",   "op_driver_portrait"};

// A page's list: three rows on screen and the off-screen one, along x; its markers where the rows
// rest, the one after the last and the one before the first. Perk rows are a hit box with a look
// beside it; a livery row is a tile whose parts the row logic shows (its picture, the picture's
// lock, the trophy and the tick), drawn where the row rests.
constexpr uint32_t kListRows = 4, kListMarkers = kListRows + 1;
constexpr float kListRowX[kListRows] = {-0.45f, -0.27f, -0.09f, 0.9f};
constexpr float kListRowY = 0.1f, kListRowSize = 0.14f;
struct PageList {
  const char* screen;
  const char* name;     // the list control
  const char* rowType;  // the rows' class code
  const char* rowName;  // "<rowName>[r]"; its layout's elements "driver_<rowName>..."
  uint32_t first;       // list control; rows first + 1 + r, looks + 10, markers + 20, tile parts + 30
  const char* picture;  // a tile's picture colour, null for a perk row
};
constexpr PageList kPageLists[] = {{"mp_fe_driver_perks", "perk_list", "CPLB", "perk_row", 17400, nullptr},
                                   {"mp_fe_driver_kart", "kart_list", "CKSB", "kart_row", 17500, "gauge"},
                                   {"mp_fe_driver_outfit", "outfit_list", "CDSB", "outfit_row", 17600, "head"},
                                   {"mp_fe_driver_select", "driver_list", "CDSB", "driver_row", 17700, "head"}};
// A tile's parts: name, parent (-1 the row, else the part it belongs to), offset from the row's
// middle, size and colour (the picture's own colour when null).
struct TilePart {
  const char* name;
  int32_t parent;
  float x, y, size;
  const char* colour;
};
constexpr TilePart kTileParts[] = {{"button_texture", -1, 0.0f, 0.0f, 0.12f, nullptr},
                                   {"lock", 0, -0.035f, 0.035f, 0.04f, "pause"},
                                   {"button_trophy", -1, 0.0f, -0.045f, 0.04f, "dot"},
                                   {"button_tick", -1, 0.035f, 0.035f, 0.04f, "white"}};
constexpr uint32_t kTilePartCount = sizeof(kTileParts) / sizeof(kTileParts[0]);
uint32_t tilePartId(const PageList& list, uint32_t row, uint32_t part) { return list.first + 30 + row * kTilePartCount + part; }

using kt_menu_screens::same;

// The pages' own colours first (the panel's light blue), then the HUD's.
uint64_t driverPictureModel(const char* colour) {
  const uint64_t own = ktPagePictureModel(colour);
  return own != 0 ? own : ktHudPictureModel(colour);
}

uint32_t boundNode(KtUIPackageWriter& w, const char* type, uint32_t id, const std::string& name, uint32_t element,
                   std::vector<KtUIPackageWriter::Entry> more = {}) {
  std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(name.c_str()))}};
  if (element != 0) extra.push_back({"elementId", w.u32(element)});
  for (auto& entry : more) extra.push_back(std::move(entry));
  const char code[5] = {type[0], type[1], type[2], type[3], 0};
  return w.node(code, id, {}, std::move(extra));
}

// A control with its hit box (element id) and its look (element id + offset), which shows as
// the Look says.
void withLook(KtUIPackageWriter& w, std::vector<uint32_t>& controls, const char* type, uint32_t id, const std::string& name,
              uint32_t lookOffset, Look look, std::vector<KtUIPackageWriter::Entry> more = {}, std::vector<uint32_t> held = {}) {
  const uint32_t lookId = id + lookOffset;
  if (look == Look::kScreen) {
    controls.push_back(boundNode(w, type, id, name, id, std::move(more)));
    controls.push_back(w.node("UILB", lookId, {}, {{"elementId", w.u32(lookId)}}));
    return;
  }
  std::vector<uint32_t> children;
  if (look == Look::kButton) {
    children.push_back(boundNode(w, "CTBS", lookId, "button_object", lookId));
    children.push_back(boundNode(w, "CSTB", id + kButtonTextIds, "button_text", id + kButtonTextIds));
  } else {
    children.push_back(w.node("UILB", lookId, {}, {{"elementId", w.u32(lookId)}}));
  }
  for (uint32_t child : held) children.push_back(child);
  std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(name.c_str()))}, {"elementId", w.u32(id)}};
  for (auto& entry : more) extra.push_back(std::move(entry));
  const char code[5] = {type[0], type[1], type[2], type[3], 0};
  controls.push_back(w.node(code, id, std::move(children), std::move(extra)));
}

// A text line of the panel's layout: its foot at (x, y); a centred one is centred on x.
uint32_t textElement(KtUIPackageWriter& w, const std::string& name, uint32_t element, float x, float y, const char* style,
                     bool centred) {
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
  std::vector<KtUIPackageWriter::Entry> extra = {{"transform", w.w.value("matrix4", at)}, {"style", w.text(style)},
                                                 {"debugText", w.text("")}, {"elementId", w.u32(element)}};
  if (centred) extra.push_back({"boxWidth", w.f32(0.4f)});
  return w.element(kDriversText, name, {{"eLayer.layer", "36"}}, {}, std::move(extra));
}

// A help button's image control ("button_texture", a handle that keeps the override name the
// button gives it) and its label, which localises the position's key.
std::vector<uint32_t> helpButtonParts(KtUIPackageWriter& w, uint32_t button) {
  const uint32_t image = kHelpImagesFirst + 10 * button;
  return {w.node("CHDB", image, {}, {{"controlId", w.u32(KtHash::djb2("button_texture"))}, {"elementId", w.u32(image)}}),
          w.node("UILB", image + 1, {},
                 {{"stringId", w.text(kHelpKinds[kHelpPositionKind[button]].key)}, {"localiseString", w.w.boolean(true)},
                  {"elementId", w.u32(image + 1)}})};
}

// The image's square over the middle and the label's line under it, squeezed to the button.
void helpButtonElements(KtUIPackageWriter& w, std::vector<uint32_t>& into, uint32_t button, float x, float y, float width) {
  const uint32_t image = kHelpImagesFirst + 10 * button;
  into.push_back(ktUiPictureElement(w, "help_image_" + std::to_string(button), image, x, y + 0.012f, 0.026f, 0.026f,
                                    ktHudPictureModel("white"), {{"eLayer.layer", "35"}}));
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y - 0.032f, 0, 1};
  into.push_back(w.element(kDriversText, "help_label_" + std::to_string(button), {{"eLayer.layer", "36"}}, {},
                           {{"transform", w.w.value("matrix4", at)}, {"style", w.text("label")}, {"height", w.f32(0.022f)},
                            {"wrapping", w.text("clampwidth")}, {"boxWidth", w.f32(width - 0.01f)}, {"debugText", w.text("")},
                            {"elementId", w.u32(image + 1)}}));
}

uint32_t hitBox(KtUIPackageWriter& w, const std::string& name, uint32_t element, float x, float y, float width, float height) {
  return ktUiPictureElement(w, name, element, x, y, width, height, ktHudPictureModel("clear"));
}

float markerX(uint32_t m) { return m < kListRows ? kListRowX[m] : 2 * kListRowX[0] - kListRowX[1]; }

// A tile's part nodes, each with its own children (the picture's lock).
std::vector<uint32_t> tileParts(KtUIPackageWriter& w, const PageList& list, uint32_t row, int32_t parent) {
  std::vector<uint32_t> nodes;
  for (uint32_t p = 0; p < kTilePartCount; ++p) {
    if (kTileParts[p].parent != parent) continue;
    const uint32_t id = tilePartId(list, row, p);
    // the picture is a texture control: the row logic names its image and shows its lock
    const char* type = kTileParts[p].colour == nullptr ? "CTXB" : "CTBS";
    const char code[5] = {type[0], type[1], type[2], type[3], 0};
    nodes.push_back(w.node(code, id, tileParts(w, list, row, static_cast<int32_t>(p)),
                           {{"controlId", w.u32(KtHash::djb2(kTileParts[p].name))}, {"elementId", w.u32(id)}}));
  }
  return nodes;
}

// The list control, its rows (each its own hit box, with a look or a tile's parts) and its markers.
std::vector<uint32_t> listControls(KtUIPackageWriter& w, const PageList& list) {
  const uint32_t listId = KtHash::djb2(list.name);
  std::vector<uint32_t> controls = {boundNode(w, "CLST", list.first, list.name, 0, {{"listId", w.u32(listId)}})};
  for (uint32_t r = 0; r < kListRows; ++r) {
    const std::string row = std::string(list.rowName) + "[" + std::to_string(r) + "]";
    std::vector<KtUIPackageWriter::Entry> ids = {{"listId", w.u32(listId)}, {"buttonId", w.u32(r)}};
    if (list.picture == nullptr) {
      withLook(w, controls, list.rowType, list.first + 1 + r, row, kRowLookIds, Look::kChild, std::move(ids));
      continue;
    }
    std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(row.c_str()))},
                                                   {"elementId", w.u32(list.first + 1 + r)}};
    for (auto& entry : ids) extra.push_back(std::move(entry));
    const char code[5] = {list.rowType[0], list.rowType[1], list.rowType[2], list.rowType[3], 0};
    controls.push_back(w.node(code, list.first + 1 + r, tileParts(w, list, r, -1), std::move(extra)));
  }
  for (uint32_t m = 0; m < kListMarkers; ++m) {
    const char* kind = m < kListRows - 1 ? "on" : m == kListRows - 1 ? "bottom" : "top";
    controls.push_back(boundNode(w, "CBTN", list.first + 20 + m, std::string(list.rowName) + "_marker[" + std::to_string(m) + "]",
                                 list.first + 20 + m,
                                 {{"listId", w.u32(listId)}, {"nodeTypeId", w.u32(KtHash::djb2(kind))},
                                  {"nodeId", w.u32(m < kListRows - 1 ? m : 0)}}));
  }
  return controls;
}

// A list's hit boxes, looks or tile parts, and markers, in the panel's element.
void listElements(KtUIPackageWriter& w, const PageList& list, std::vector<uint32_t>& elements) {
  for (uint32_t r = 0; r < kListRows; ++r) {
    const std::string name = std::string("driver_") + list.rowName + std::to_string(r);
    const float x = kListRowX[r];
    elements.push_back(hitBox(w, name + "_hit", list.first + 1 + r, x, kListRowY, kListRowSize, kListRowSize));
    if (list.picture == nullptr) {
      elements.push_back(ktUiPictureElement(w, name, list.first + kRowLookIds + 1 + r, x, kListRowY, kListRowSize,
                                            kListRowSize, ktHudPictureModel("gauge")));
      continue;
    }
    for (uint32_t p = 0; p < kTilePartCount; ++p) {
      const TilePart& part = kTileParts[p];
      elements.push_back(ktUiPictureElement(w, name + "_" + part.name, tilePartId(list, r, p), x + part.x, kListRowY + part.y,
                                            part.size, part.size, ktHudPictureModel(part.colour != nullptr ? part.colour : list.picture)));
    }
  }
  for (uint32_t m = 0; m < kListMarkers; ++m) {
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, markerX(m), kListRowY, 0, 1};
    elements.push_back(w.element(kDriversGeneric, std::string("driver_") + list.rowName + "_marker" + std::to_string(m), {}, {},
                                 {{"transform", w.w.value("matrix4", at)}, {"elementId", w.u32(list.first + 20 + m)}}));
  }
}
} // namespace

std::vector<uint32_t> driverScreens(KtUIPackageWriter& w) {
  std::vector<uint32_t> screens;
  uint32_t screenId = kDriversFirst + 90;
  for (const char* screen : kDriverScreens) {
    std::vector<uint32_t> controls;
    for (uint32_t i = 0; i < kDriverPictureCount; ++i) {
      const DriverPicture& p = kDriverPictures[i];
      if (same(p.screen, screen))
        withLook(w, controls, p.type, kDriversFirst + i, p.control, kLookIds, p.look, {},
                 same(p.type, "CBHB") ? helpButtonParts(w, i) : std::vector<uint32_t>{});
    }
    for (const DriverText& t : kDriverTexts)
      if (same(t.screen, screen)) controls.push_back(boundNode(w, "CSTB", t.id, t.control, t.id));
    if (same(screen, "op_driver_panel"))
      for (const DriverRoot& root : kDriverRoots) controls.push_back(boundNode(w, "CTBS", root.id, root.name, root.id));
    // the portrait's picture control draws its own element
    if (same(screen, "op_driver_portrait")) {
      controls.push_back(boundNode(w, "CTXB", kPortraitImage, "driver_image", kPortraitImage));
    }
    for (const PageList& list : kPageLists)
      if (same(screen, list.screen))
        for (uint32_t control : listControls(w, list)) controls.push_back(control);
    // the overlays over the pages; each hidden until its page or overlay shows it
    const bool overlay = screen[0] == 'o';
    screens.push_back(w.node("SNBS", screenId++, std::move(controls),
                             {{"priority", w.u32(overlay ? 100 : 20)},
                              {"scenename", w.text("frontend")},
                              {"pageId", w.u32(KtHash::djb2(screen))},
                              {"visible", w.w.boolean(false)}}));
  }
  return screens;
}

uint32_t driverLayout(KtUIPackageWriter& w) {
  std::vector<uint32_t> elements, rooted[sizeof(kDriverRoots) / sizeof(kDriverRoots[0])];
  for (uint32_t i = 0; i < kDriverPictureCount; ++i) {
    const DriverPicture& p = kDriverPictures[i];
    const std::string name = std::string("driver_picture_") + std::to_string(i);
    elements.push_back(hitBox(w, name + "_hit", kDriversFirst + i, p.x, p.y, p.width, p.height));
    // the backing lies under the panel's other pictures, a page's backdrop under the portrait
    // (which the portrait overlay draws at layer 4 or 12)
    KtUIPackageWriter::Params params;
    if (same(p.control, "panel_backing")) params.push_back({"eLayer.layer", "32"});
    if (p.look == Look::kScreen && p.screen[0] == 'm') params.push_back({"eLayer.layer", "2"});
    const DriverRoot* root = rootOf(p.control);
    std::vector<uint32_t>& into = root != nullptr ? rooted[root - kDriverRoots] : elements;
    into.push_back(ktUiPictureElement(w, name, kDriversFirst + kLookIds + i, p.x, p.y, p.width, p.height, driverPictureModel(p.colour),
                                      params));
    if (p.look == Look::kButton)
      into.push_back(textElement(w, name + "_text", kDriversFirst + kButtonTextIds + i, p.x, p.y - 0.015f, "label", true));
    if (same(p.type, "CBHB")) helpButtonElements(w, into, i, p.x, p.y, p.width);
  }
  for (const DriverText& t : kDriverTexts) {
    const DriverRoot* root = rootOf(t.control);
    (root != nullptr ? rooted[root - kDriverRoots] : elements)
        .push_back(textElement(w, std::string("driver_text_") + t.control, t.id, t.x, t.y, "panel_text", false));
  }
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (uint32_t r = 0; r < sizeof(kDriverRoots) / sizeof(kDriverRoots[0]); ++r)
    elements.push_back(w.element(kDriversGeneric, std::string("driver_") + kDriverRoots[r].name, {}, std::move(rooted[r]),
                                 {{"transform", w.w.value("matrix4", identity)}, {"elementId", w.u32(kDriverRoots[r].id)}}));
  elements.push_back(ktUiPictureElement(w, "driver_portrait", kPortraitImage, kPortraitX, kPortraitY, kPortraitWidth,
                                        kPortraitHeight, ktHudPictureModel("head")));
  // the rows rest where their markers stand: the list moves them only while it scrolls
  for (const PageList& list : kPageLists) listElements(w, list, elements);
  const float centre[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, kPanelX, kPanelY, 0, 1};
  return w.element(kDriversGeneric, "drivers_panel", {{"ePass.passId", "2d"}, {"eLayer.layer", "33"}}, elements,
                   {{"transform", w.w.value("matrix4", centre)}});
}

std::vector<uint32_t> helpButtonOverrides(KtUIPackageWriter& w) {
  std::vector<uint32_t> overrides;
  for (const HelpKind& kind : kHelpKinds)
    overrides.push_back(w.w.dict({{"name", w.text(kind.override)}, {"tintred", w.u32(kind.tint[0])}, {"tintgreen", w.u32(kind.tint[1])},
                                  {"tintblue", w.u32(kind.tint[2])}, {"tintalpha", w.u32(255)}}));
  return overrides;
}
