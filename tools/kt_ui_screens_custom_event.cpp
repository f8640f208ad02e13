// The custom-event page's sample screen: three carousels side by side (country, track, race
// mode), each row a multi-icon button, the lock panels' texts and icons and the confirm button.
#include "kt_ui_screens_custom_event.h"

#include "kt_ui_hud_screens.h"

#include "base/text/kt_hash.h"

#include <string>
#include <vector>

namespace {
constexpr uint32_t kCustomGeneric = 0x0F4F70A5u;
// Node and element ids from 27500: the page's children from 27500, the confirm button's parts
// from 27520, each list's controls from 27600 (100 a list).
constexpr uint32_t kCustomFirst = 27500, kConfirmParts = 27520, kListsFirst = 27600, kCustomListStride = 100;
constexpr uint32_t kRowsAt = 10, kCustomRowStride = 5, kCustomMarkersAt = 40;

struct CustomChild {
  const char* name;
  const char* type;
};
// The page's children in its own order.
constexpr CustomChild kCustomChildren[] = {
    {"text_location", "CSTB"},
    {"text_track", "CSTB"},
    {"text_race_mode", "CSTB"},
    {"track_locked_track_title", "CSTB"},
    {"track_locked_track_desc", "CSTB"},
    {"track_locked_licence_title", "CSTB"},
    {"track_locked_licence_desc", "CSTB"},
    {"track_locked_licence", "CTBS"},
    {"racemode_locked_track_title", "CSTB"},
    {"racemode_locked_track_desc", "CSTB"},
    {"racemode_locked_licence_title", "CSTB"},
    {"racemode_locked_licence_desc", "CSTB"},
    {"racemode_locked_licence", "CTBS"},
    {"confirm_button", "CBTD"},
    {"tutorial_point", "CTBS"},
};
constexpr uint32_t kConfirmChild = 13;

constexpr const char* kRowPartNames[] = {"icon", "lock", "icon1", "icon2"};

// The lists: id, row name and column (package units from the screen's middle, y up).
struct CustomList {
  const char* id;
  const char* row;
  float x;
};
constexpr CustomList kCustomLists[] = {
    {"list_location", "location_row", -0.35f}, {"list_track", "track_row", 0.0f}, {"list_racemode", "racemode_row", 0.35f}};
// Three rows on screen and the off-screen one, down the column; the markers where the rows rest,
// the one after the last (the off-screen row's) and the one before the first.
constexpr uint32_t kRows = 4, kMarkers = kRows + 1;
constexpr float kCustomRowY[kRows] = {0.15f, 0.0f, -0.15f, -0.3f};

float markerY(uint32_t m) { return m < kRows ? kCustomRowY[m] : 2 * kCustomRowY[0] - kCustomRowY[1]; }

uint32_t listBase(uint32_t l) { return kListsFirst + kCustomListStride * l; }

uint32_t bound(KtUIPackageWriter& w, const char* type, uint32_t id, const std::string& name, uint32_t element,
               std::vector<uint32_t> children = {}, std::vector<KtUIPackageWriter::Entry> more = {}) {
  std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(name.c_str()))}};
  if (element != 0) extra.push_back({"elementId", w.u32(element)});
  for (auto& entry : more) extra.push_back(std::move(entry));
  const char code[5] = {type[0], type[1], type[2], type[3], 0};
  return w.node(code, id, std::move(children), std::move(extra));
}

uint32_t placed(KtUIPackageWriter& w, const std::string& name, uint32_t elementId, float x, float y) {
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
  return w.element(kCustomGeneric, name, {}, {}, {{"transform", w.w.value("matrix4", at)}, {"elementId", w.u32(elementId)}});
}
} // namespace

uint32_t customEventScreen(KtUIPackageWriter& w) {
  std::vector<uint32_t> controls;
  for (uint32_t i = 0; i < sizeof(kCustomChildren) / sizeof(kCustomChildren[0]); ++i) {
    std::vector<uint32_t> parts;
    if (i == kConfirmChild)
      for (uint32_t p = 0; p < kt_menu_screens::kDefaultButtonPartCount; ++p) {
        const char* part = kt_menu_screens::kDefaultButtonParts[p];
        parts.push_back(bound(w, kt_menu_screens::defaultButtonPartType(part), kConfirmParts + p, part, 0));
      }
    controls.push_back(bound(w, kCustomChildren[i].type, kCustomFirst + i, kCustomChildren[i].name, 0, std::move(parts)));
  }
  for (uint32_t l = 0; l < sizeof(kCustomLists) / sizeof(kCustomLists[0]); ++l) {
    const CustomList& list = kCustomLists[l];
    const uint32_t listId = KtHash::djb2(list.id), base = listBase(l);
    controls.push_back(bound(w, "CLST", base, list.id, 0, {}, {{"listId", w.u32(listId)}}));
    for (uint32_t r = 0; r < kRows; ++r) {
      const uint32_t at = base + kRowsAt + kCustomRowStride * r;
      std::vector<uint32_t> parts;
      for (uint32_t p = 0; p < sizeof(kRowPartNames) / sizeof(kRowPartNames[0]); ++p)
        parts.push_back(bound(w, "CTBS", at + 1 + p, kRowPartNames[p], 0));
      controls.push_back(bound(w, "CBMI", at, std::string(list.row) + "[" + std::to_string(r) + "]", at, std::move(parts),
                               {{"listId", w.u32(listId)}, {"buttonId", w.u32(r)}}));
    }
    for (uint32_t m = 0; m < kMarkers; ++m) {
      const char* kind = m < kRows - 1 ? "on" : m == kRows - 1 ? "bottom" : "top";
      controls.push_back(bound(w, "CBTN", base + kCustomMarkersAt + m, std::string(list.row) + "_marker[" + std::to_string(m) + "]",
                               base + kCustomMarkersAt + m, {},
                               {{"listId", w.u32(listId)}, {"nodeTypeId", w.u32(KtHash::djb2(kind))},
                                {"nodeId", w.u32(m < kRows - 1 ? m : 0)}}));
    }
  }
  // hidden until the page shows it
  return w.node("SNBS", kCustomFirst + 99, std::move(controls),
                {{"priority", w.u32(30)},
                 {"scenename", w.text("frontend")},
                 {"pageId", w.u32(KtHash::djb2("op_custom_event"))},
                 {"visible", w.w.boolean(false)}});
}

uint32_t customEventLayout(KtUIPackageWriter& w) {
  std::vector<uint32_t> elements;
  for (uint32_t l = 0; l < sizeof(kCustomLists) / sizeof(kCustomLists[0]); ++l) {
    const CustomList& list = kCustomLists[l];
    const uint32_t base = listBase(l);
    for (uint32_t r = 0; r < kRows; ++r)
      elements.push_back(placed(w, std::string("custom_") + list.row + std::to_string(r), base + kRowsAt + kCustomRowStride * r, list.x,
                                kCustomRowY[r]));
    for (uint32_t m = 0; m < kMarkers; ++m)
      elements.push_back(
          placed(w, std::string("custom_") + list.row + "_marker" + std::to_string(m), base + kCustomMarkersAt + m, list.x, markerY(m)));
  }
  // from the screen's middle, as the front end's menu panel stands
  const float centre[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, kt_menu_screens::kPanelX, kt_menu_screens::kPanelY, 0, 1};
  return w.element(kCustomGeneric, "custom_event_panel", {{"ePass.passId", "2d"}, {"eLayer.layer", "19"}}, elements,
                   {{"transform", w.w.value("matrix4", centre)}});
}
