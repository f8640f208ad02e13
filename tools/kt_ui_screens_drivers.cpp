// The driver pages' sample screens: the help buttons across the top, the driver panel's controls
// on the right, a picture per page where the page's list would stand, and the perks page's list
// of perk rows with its equip button.
#include "kt_ui_screens_drivers.h"

#include "kt_ui_hud_screens.h"
#include "kt_ui_picture_builder.h"

#include "base/text/kt_hash.h"

#include <string>

namespace {
constexpr uint32_t kDriversGeneric = 0x0F4F70A5u;
// Node and element ids from 17300; the perks list's from 17400.
constexpr uint32_t kDriversFirst = 17300, kPerkListFirst = 17400;
// The panel's offset: from the canvas's corner to its middle. A control's hit box is measured by
// its own placement alone, without the panel's: it stands the offset away from where it reaches
// and draws nothing; a picture beside the control ("_look") draws where the control stands.
using kt_menu_screens::kPanelX;
using kt_menu_screens::kPanelY;
constexpr uint32_t kLookIds = 40, kRowLookIds = 10;

// A control and its picture: centre (x, y) from the screen's middle in package units (a unit is
// about 0.87 of the screen's width and 1.16 of its height; y up), size and HUD colour.
struct DriverPicture {
  const char* screen;   // the page or overlay
  const char* type;     // the control's class code
  const char* control;  // the name the page binds (a picture of its own: a name no page binds)
  float x, y, width, height;
  const char* colour;
};

// Screen points (0..1, y down): the help row's back (0.07, 0.06) and driver tab (0.40, 0.06) on
// event select (back, shop, goals, driver); the panel's main button (0.76, 0.82) and first perk
// slot (0.66, 0.41); the perks page's first row (0.11, 0.38) and equip button (0.76, 0.82).
constexpr DriverPicture kDriverPictures[] = {
    {"op_help_buttons", "CBHB", "button0", -0.5f, 0.38f, 0.1f, 0.08f, "pause"},
    {"op_help_buttons", "CBHB", "button1", -0.37f, 0.38f, 0.1f, 0.08f, "dot"},
    {"op_help_buttons", "CBHB", "button2", -0.24f, 0.38f, 0.1f, 0.08f, "dot"},
    {"op_help_buttons", "CBHB", "button3", -0.11f, 0.38f, 0.1f, 0.08f, "dot"},
    {"op_driver_panel", "CBTB", "name_pill", 0.3f, 0.26f, 0.3f, 0.06f, "white"},
    {"op_driver_panel", "CBTB", "details_button", 0.5f, 0.26f, 0.06f, 0.06f, "dot"},
    {"op_driver_panel", "CBTB", "perk_slot_0", 0.18f, 0.08f, 0.1f, 0.1f, "icon"},
    {"op_driver_panel", "CBTB", "perk_slot_1", 0.3f, 0.08f, 0.1f, 0.1f, "icon"},
    {"op_driver_panel", "CBTB", "perk_slot_2", 0.42f, 0.08f, 0.1f, 0.1f, "icon"},
    {"op_driver_panel", "CBTB", "outfit_area", 0.21f, -0.1f, 0.16f, 0.12f, "amber"},
    {"op_driver_panel", "CBTB", "kart_area", 0.39f, -0.1f, 0.16f, 0.12f, "amber"},
    {"op_driver_panel", "CBTB", "main_button", 0.3f, -0.28f, 0.26f, 0.08f, "head"},
    {"mp_fe_driver_select", "CTBS", "driver_select_backdrop", -0.25f, 0.0f, 0.5f, 0.5f, "gauge"},
    {"mp_fe_driver_summary", "CTBS", "driver_summary_backdrop", -0.25f, 0.0f, 0.5f, 0.5f, "panel"},
    {"mp_fe_driver_outfit", "CTBS", "driver_outfit_backdrop", -0.25f, 0.0f, 0.5f, 0.5f, "amber"},
    {"mp_fe_driver_kart", "CTBS", "driver_kart_backdrop", -0.25f, 0.0f, 0.5f, 0.5f, "bar"},
    {"mp_fe_driver_perks", "CBTB", "perkinfo_equip_button", 0.3f, -0.28f, 0.26f, 0.08f, "head"},
};
constexpr uint32_t kDriverPictureCount = sizeof(kDriverPictures) / sizeof(kDriverPictures[0]);
constexpr const char* kDriverScreens[] = {"op_help_buttons",      "op_driver_panel",     "mp_fe_driver_select",
                                          "mp_fe_driver_summary", "mp_fe_driver_outfit", "mp_fe_driver_kart",
                                          "mp_fe_driver_perks"};

// The perks list: three rows on screen and the off-screen one, along x; its markers where the
// rows rest, the one after the last and the one before the first.
constexpr uint32_t kPerkRows = 4, kPerkMarkers = kPerkRows + 1;
constexpr float kPerkRowX[kPerkRows] = {-0.45f, -0.27f, -0.09f, 0.9f};
constexpr float kPerkRowY = 0.1f, kPerkRowSize = 0.14f;
constexpr const char* kPerkListName = "perk_list";

using kt_menu_screens::same;

uint32_t boundNode(KtUIPackageWriter& w, const char* type, uint32_t id, const std::string& name, uint32_t element,
                   std::vector<KtUIPackageWriter::Entry> more = {}) {
  std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(name.c_str()))}};
  if (element != 0) extra.push_back({"elementId", w.u32(element)});
  for (auto& entry : more) extra.push_back(std::move(entry));
  const char code[5] = {type[0], type[1], type[2], type[3], 0};
  return w.node(code, id, {}, std::move(extra));
}

// A control with its hit box (element id), and beside it its look (element id + offset), which
// shows with the screen.
void withLook(KtUIPackageWriter& w, std::vector<uint32_t>& controls, const char* type, uint32_t id, const std::string& name,
              uint32_t lookOffset, std::vector<KtUIPackageWriter::Entry> more = {}) {
  controls.push_back(boundNode(w, type, id, name, id, std::move(more)));
  controls.push_back(boundNode(w, "CTBS", id + lookOffset, name + "_look", id + lookOffset));
}

uint32_t hitBox(KtUIPackageWriter& w, const std::string& name, uint32_t element, float x, float y, float width, float height) {
  return ktUiPictureElement(w, name, element, x - kPanelX, y - kPanelY, width, height, ktHudPictureModel("clear"));
}

float markerX(uint32_t m) { return m < kPerkRows ? kPerkRowX[m] : 2 * kPerkRowX[0] - kPerkRowX[1]; }

// The list control, its rows ("CPLB", each its own hit box) and its markers.
std::vector<uint32_t> perkListControls(KtUIPackageWriter& w) {
  const uint32_t listId = KtHash::djb2(kPerkListName);
  std::vector<uint32_t> controls = {boundNode(w, "CLST", kPerkListFirst, kPerkListName, 0, {{"listId", w.u32(listId)}})};
  for (uint32_t r = 0; r < kPerkRows; ++r)
    withLook(w, controls, "CPLB", kPerkListFirst + 1 + r, "perk_row[" + std::to_string(r) + "]", kRowLookIds,
             {{"listId", w.u32(listId)}, {"buttonId", w.u32(r)}});
  for (uint32_t m = 0; m < kPerkMarkers; ++m) {
    const char* kind = m < kPerkRows - 1 ? "on" : m == kPerkRows - 1 ? "bottom" : "top";
    controls.push_back(boundNode(w, "CBTN", kPerkListFirst + 20 + m, "perk_row_marker[" + std::to_string(m) + "]",
                                 kPerkListFirst + 20 + m,
                                 {{"listId", w.u32(listId)}, {"nodeTypeId", w.u32(KtHash::djb2(kind))},
                                  {"nodeId", w.u32(m < kPerkRows - 1 ? m : 0)}}));
  }
  return controls;
}
} // namespace

std::vector<uint32_t> driverScreens(KtUIPackageWriter& w) {
  std::vector<uint32_t> screens;
  uint32_t screenId = kDriversFirst + 90;
  for (const char* screen : kDriverScreens) {
    std::vector<uint32_t> controls;
    for (uint32_t i = 0; i < kDriverPictureCount; ++i) {
      const DriverPicture& p = kDriverPictures[i];
      if (same(p.screen, screen)) withLook(w, controls, p.type, kDriversFirst + i, p.control, kLookIds);
    }
    if (same(screen, "mp_fe_driver_perks"))
      for (uint32_t control : perkListControls(w)) controls.push_back(control);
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
  std::vector<uint32_t> elements;
  for (uint32_t i = 0; i < kDriverPictureCount; ++i) {
    const DriverPicture& p = kDriverPictures[i];
    const std::string name = std::string("driver_picture_") + std::to_string(i);
    elements.push_back(hitBox(w, name + "_hit", kDriversFirst + i, p.x, p.y, p.width, p.height));
    elements.push_back(ktUiPictureElement(w, name, kDriversFirst + kLookIds + i, p.x, p.y, p.width, p.height, ktHudPictureModel(p.colour)));
  }
  // the rows rest where their markers stand: the list moves them only while it scrolls
  for (uint32_t r = 0; r < kPerkRows; ++r) {
    const std::string name = "driver_perk_row" + std::to_string(r);
    elements.push_back(hitBox(w, name + "_hit", kPerkListFirst + 1 + r, kPerkRowX[r], kPerkRowY, kPerkRowSize, kPerkRowSize));
    elements.push_back(ktUiPictureElement(w, name, kPerkListFirst + kRowLookIds + 1 + r, kPerkRowX[r], kPerkRowY, kPerkRowSize,
                                          kPerkRowSize, ktHudPictureModel("gauge")));
  }
  for (uint32_t m = 0; m < kPerkMarkers; ++m) {
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, markerX(m) - kPanelX, kPerkRowY - kPanelY, 0, 1};
    elements.push_back(w.element(kDriversGeneric, "driver_perk_marker" + std::to_string(m), {}, {},
                                 {{"transform", w.w.value("matrix4", at)}, {"elementId", w.u32(kPerkListFirst + 20 + m)}}));
  }
  const float centre[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, kPanelX, kPanelY, 0, 1};
  return w.element(kDriversGeneric, "drivers_panel", {{"ePass.passId", "2d"}, {"eLayer.layer", "16"}}, elements,
                   {{"transform", w.w.value("matrix4", centre)}});
}
