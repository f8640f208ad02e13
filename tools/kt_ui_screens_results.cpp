// The results screens of the sample front end.
#include "kt_ui_screens_results.h"

#include "kt_ui_hud_screens.h"
#include "kt_ui_picture_builder.h"
#include "kt_ui_picture_shapes.h"
#include "kt_ui_screens_pages.h"

#include "base/text/kt_hash.h"

#include <string>
#include <vector>

namespace {
constexpr uint32_t kResultsTextType = 0x0F52786Fu;  // the layout's text element type
constexpr uint32_t kResultsPanelType = 0x0F4F70A5u;  // a generic element: the 2D panel, groups
constexpr uint32_t kResultsFirstId = 420;               // the texts' element ids from here

// The level screen's groups: each root control's element holds its pictures and texts, so the
// root hides and fades them together. Centres in package units from the screen's middle, y up;
// on kova's 1024 x 768 window a unit is about 667 pixels across and 889 down.
enum ResultsGroup : uint32_t { kFlagGroup, kPanelGroup, kLevelGroup, kCeremonyGroup, kNextGroup, kNoGroup, kGroupCount = kNoGroup };
struct ResultsGroupPlace {
  const char* control;
  uint32_t node, element;
  float x, y;
};
constexpr ResultsGroupPlace kResultsGroups[kGroupCount] = {{"flag_root_anim", 401, 460, 0.0f, 0.3f},
                                                           {"panel_root_anim", 403, 462, 0.0f, 0.12f},
                                                           {"level_root_anim", 404, 464, 0.0f, -0.1f},
                                                           {"ceremony_root_anim", 409, 468, 0.0f, -0.1f},
                                                           {"next_root_anim", 410, 469, 0.0f, -0.1f}};

// The level bar inside its group: the track (the "level_bar" control's picture), the fill of the
// same size that the "level_bar_node_full" control cuts to the pip fraction, and the pip stars in
// a row above the bar's right end, the first child at the end.
constexpr uint32_t kBarNode = 405, kFillNode = 407, kEmptyNode = 408, kFirstStarNode = 411;
constexpr uint32_t kBarElement = 466, kFillElement = 467, kFirstStarElement = 470;
constexpr float kBarY = -0.045f, kBarWidth = 0.5f, kBarHeight = 0.035f;
constexpr float kStarY = 0.005f, kStarSize = 0.03f, kStarStep = 0.05f;

// The race's stars on the experience panel, over its sheet's right half: each a drawn star the
// overlay lights or dims by its override name ("EventStar.On", "EventStar.Off"), a tint of the
// layout's.
constexpr const char* kPanelStars[] = {"panel_star_ex_left", "panel_star_ex_mid", "panel_star_ex_right"};
constexpr uint32_t kFirstPanelStarNode = 417, kFirstPanelStarElement = 476;
constexpr float kPanelStarX = 0.13f, kPanelStarStep = 0.07f, kPanelStarWidth = 0.05f, kPanelStarHeight = 0.0375f;

struct ResultsText {
  const char* page;
  const char* control;
  const char* style;
  ResultsGroup group;
  float x, y;  // where the text's line starts (its foot), package units from the screen's middle
};
// The finish caption and position on the flag, the experience on the panel, the level texts on
// the level bar's panel, the goals' prompt at the bottom.
const ResultsText kResultsTexts[] = {
    {"op_results_level", "flag_text_title", "subtitle", kFlagGroup, -0.1f, 0.28f},
    {"op_results_level", "flag_text_position", "subtitle", kFlagGroup, -0.1f, 0.28f},
    {"op_results_level", "panel_xp_title", "grid", kPanelGroup, -0.27f, 0.1f},
    {"op_results_level", "panel_xp_value", "grid", kPanelGroup, -0.1f, 0.1f},
    {"op_results_level", "panel_vip_text", "grid", kPanelGroup, 0.06f, 0.1f},
    {"op_results_level", "ceremony_text_level", "subtitle", kCeremonyGroup, -0.27f, -0.07f},
    {"op_results_level", "ceremony_text_cc", "subtitle", kCeremonyGroup, 0.05f, -0.07f},
    {"op_results_level", "next_panel_text_level", "subtitle", kNextGroup, -0.27f, -0.12f},
    {"op_results_level", "text_continue", "grid", kNoGroup, -0.2f, -0.32f},
    {"op_results_goals", "tap_to_continue", "grid", kNoGroup, -0.2f, -0.32f},
};

// The screen's own colours, drawn with the HUD's picture type and square.
struct ResultsColour {
  const char* name;
  KtPictureIds ids;
  float rgba[4];
};
enum ResultsColourIndex : uint32_t { kFlagColour, kSheetColour, kLevelColour, kFillColour, kResultsColourCount };
constexpr ResultsColour kResultsColours[kResultsColourCount] = {
    {"results_flag", {0x4B5700, 0x4B5710, 0x4B5720}, {0.12f, 0.12f, 0.6f, 1}},
    {"results_sheet", {0x4B5701, 0x4B5711, 0x4B5721}, {0.6f, 0.25f, 0.6f, 1}},
    {"results_level", {0x4B5702, 0x4B5712, 0x4B5722}, {0.0f, 0.35f, 0.4f, 1}},
    {"results_fill", {0x4B5703, 0x4B5713, 0x4B5723}, {0.6f, 1.0f, 0.0f, 1}}};

// The results list: a header line and eight rows (place, driver, time or score, points) on a
// dark sheet across the screen's middle. Node and element ids from 4800: the headers 4801-4804,
// a row's group 4810 + 10 r and its texts after it, the sheet 4899.
constexpr uint32_t kResultsListScreen = 4800, kResultsListHeaders = 4801, kResultsListRows = 4810, kResultsListSheet = 4899;
constexpr uint32_t kResultsListPills = 8;
constexpr float kResultsListTop = 0.3f, kResultsListStep = 0.066f;
struct ResultsListColumn {
  const char* header;  // the header's control
  const char* cell;    // the row's child
  float x;
};
constexpr ResultsListColumn kResultsListColumns[] = {{"header_text_position", "player_position", -0.43f},
                                       {"header_text_driver", "player_name", -0.19f},
                                       {"header_text_timescore", "player_timescore", 0.16f},
                                       {"header_text_points", "player_points", 0.35f}};
constexpr uint32_t kResultsListColumnCount = sizeof(kResultsListColumns) / sizeof(kResultsListColumns[0]);
float resultsListRowY(uint32_t row) { return kResultsListTop - 0.03f - kResultsListStep * static_cast<float>(row + 1); }

uint32_t resultsListText(KtUIPackageWriter& w, uint32_t element, float x, float y) {
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
  return w.element(kResultsTextType, "results_list_text_" + std::to_string(element), {{"eLayer.layer", "19"}}, {},
                   {{"transform", w.w.value("matrix4", at)}, {"style", w.text("grid")}, {"debugText", w.text("")},
                    {"elementId", w.u32(element)}});
}

uint32_t resultsLine(KtUIPackageWriter& w, const ResultsText& t, uint32_t index) {
  const float dx = t.group == kNoGroup ? 0.0f : kResultsGroups[t.group].x, dy = t.group == kNoGroup ? 0.0f : kResultsGroups[t.group].y;
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x - dx, t.y - dy, 0, 1};
  // its own layer: drawn over the pictures beside it
  return w.element(kResultsTextType, std::string("results_") + t.control + std::to_string(index), {{"eLayer.layer", "19"}}, {},
                   {{"transform", w.w.value("matrix4", at)}, {"style", w.text(t.style)}, {"debugText", w.text("")},
                    {"elementId", w.u32(kResultsFirstId + index)}});
}

// A picture in its own layer (the panel's 17 lies under the texts' 19; higher ones are drawn over lower).
uint32_t resultsPicture(KtUIPackageWriter& w, const char* name, uint32_t elementId, float x, float y, float width,
                        float height, uint64_t model, const char* layer) {
  return ktUiPictureElement(w, name, elementId, x, y, width, height, model, {{"eLayer.layer", layer}});
}
} // namespace

std::vector<uint32_t> resultsScreens(KtUIPackageWriter& w) {
  auto control = [&w](const char (&type)[5], uint32_t id, const char* name, uint32_t element = 0) {
    std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(name))}};
    if (element != 0) extra.push_back({"elementId", w.u32(element)});
    return w.node(type, id, {}, extra);
  };
  std::vector<uint32_t> level;
  for (const ResultsGroupPlace& g : kResultsGroups) level.push_back(control("CANB", g.node, g.control, g.element));
  level.push_back(control("CANB", 402, "flag_text_anim"));
  level.push_back(control("CANB", kBarNode, "level_bar", kBarElement));
  level.push_back(control("CANB", 406, "level_bar_glow"));
  // the bar's nodes take the matrices that place them along it
  level.push_back(control("CMTB", kFillNode, "level_bar_node_full", kFillElement));
  level.push_back(control("CMTB", kEmptyNode, "level_bar_node_empty"));
  for (uint32_t i = 0; i < 6; ++i) {
    const std::string name = "level_pip" + std::to_string(i + 1) + "_star";
    level.push_back(control("CANB", kFirstStarNode + i, name.c_str(), kFirstStarElement + i));
  }
  for (uint32_t i = 0; i < 3; ++i) level.push_back(control("CTBS", kFirstPanelStarNode + i, kPanelStars[i], kFirstPanelStarElement + i));
  std::vector<uint32_t> goals = {control("CANB", 441, "goals_container_anim")};
  uint32_t id = 450;
  for (uint32_t i = 0; i < sizeof(kResultsTexts) / sizeof(kResultsTexts[0]); ++i) {
    const ResultsText& t = kResultsTexts[i];
    const uint32_t node = control("CSTB", id++, t.control, kResultsFirstId + i);
    (std::string(t.page) == "op_results_level" ? level : goals).push_back(node);
  }
  // hidden until their overlays show their controls
  auto screen = [&w](uint32_t nodeId, const char* page, std::vector<uint32_t> controls) {
    return w.node("SNBS", nodeId, std::move(controls),
                  {{"priority", w.u32(100)}, {"scenename", w.text("frontend")}, {"pageId", w.u32(KtHash::djb2(page))},
                   {"visible", w.w.boolean(false)}});
  };
  // the list: the headers, and each row a pill whose texts it shows with itself
  std::vector<uint32_t> list;
  for (uint32_t c = 0; c < kResultsListColumnCount; ++c) list.push_back(control("CSTB", kResultsListHeaders + c, kResultsListColumns[c].header, kResultsListHeaders + c));
  for (uint32_t r = 0; r < kResultsListPills; ++r) {
    const uint32_t row = kResultsListRows + 10 * r;
    std::vector<uint32_t> cells;
    for (uint32_t c = 0; c < kResultsListColumnCount; ++c) {
      cells.push_back(w.node("CSTB", row + 1 + c, {},
                             {{"controlId", w.u32(KtHash::djb2(kResultsListColumns[c].cell))}, {"elementId", w.u32(row + 1 + c)}}));
    }
    const std::string name = "results_list_pill[" + std::to_string(r) + "]";
    list.push_back(w.node("CRLP", row, std::move(cells), {{"controlId", w.u32(KtHash::djb2(name.c_str()))}, {"elementId", w.u32(row)}}));
  }
  list.push_back(w.node("UILB", kResultsListSheet, {}, {{"elementId", w.u32(kResultsListSheet)}}));
  return {screen(400, "op_results_level", level), screen(440, "op_results_goals", goals),
          screen(kResultsListScreen, "op_results_list_multiplayer", list)};
}

uint32_t resultsTexts(KtUIPackageWriter& w) {
  using P = KtUIPackageWriter::Params;
  std::vector<uint32_t> grouped[kGroupCount];
  const uint64_t flag = kResultsColours[kFlagColour].ids.model, sheet = kResultsColours[kSheetColour].ids.model;
  const uint64_t backing = kResultsColours[kLevelColour].ids.model, fill = kResultsColours[kFillColour].ids.model;
  grouped[kFlagGroup].push_back(resultsPicture(w, "results_flag_banner", 461, 0, 0, 0.5f, 0.09f, flag, "17"));
  grouped[kPanelGroup].push_back(resultsPicture(w, "results_panel_sheet", 463, 0, 0, 0.6f, 0.12f, sheet, "17"));
  for (uint32_t i = 0; i < 3; ++i)
    grouped[kPanelGroup].push_back(resultsPicture(w, (std::string("results_") + kPanelStars[i]).c_str(), kFirstPanelStarElement + i,
                                                  kPanelStarX + kPanelStarStep * static_cast<float>(i), 0, kPanelStarWidth,
                                                  kPanelStarHeight, ktShapePictureModel("star"), "18"));
  std::vector<uint32_t>& bar = grouped[kLevelGroup];
  bar.push_back(resultsPicture(w, "results_level_backing", 465, 0, 0, 0.64f, 0.18f, backing, "16"));
  bar.push_back(resultsPicture(w, "results_level_bar", kBarElement, 0, kBarY, kBarWidth, kBarHeight, ktHudPictureModel("bar"), "17"));
  bar.push_back(resultsPicture(w, "results_level_fill", kFillElement, 0, kBarY, kBarWidth, kBarHeight, fill, "18"));
  for (uint32_t i = 0; i < 6; ++i)
    bar.push_back(resultsPicture(w, ("results_level_star" + std::to_string(i + 1)).c_str(), kFirstStarElement + i,
                                 kBarWidth / 2 - kStarSize / 2 - kStarStep * static_cast<float>(i), kStarY, kStarSize, kStarSize,
                                 ktHudPictureModel("dot"), "18"));
  std::vector<uint32_t> children;
  for (uint32_t i = 0; i < sizeof(kResultsTexts) / sizeof(kResultsTexts[0]); ++i) {
    const ResultsText& t = kResultsTexts[i];
    (t.group == kNoGroup ? children : grouped[t.group]).push_back(resultsLine(w, t, i));
  }
  for (uint32_t g = 0; g < kGroupCount; ++g) {
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, kResultsGroups[g].x, kResultsGroups[g].y, 0, 1};
    children.push_back(w.element(kResultsPanelType, std::string("results_group_") + kResultsGroups[g].control, {},
                                 std::move(grouped[g]),
                                 {{"transform", w.w.value("matrix4", at)}, {"elementId", w.u32(kResultsGroups[g].element)}}));
  }
  // the list's sheet, its headers and its rows, each row a group its pill moves
  // the sheet reaches a margin above the headers and below the last row
  children.push_back(resultsPicture(w, "results_list_sheet", kResultsListSheet, 0, kResultsListTop - 0.279f, 0.92f, 0.638f,
                                    ktPagePictureModel("lamp"), "16"));
  for (uint32_t c = 0; c < kResultsListColumnCount; ++c)
    children.push_back(resultsListText(w, kResultsListHeaders + c, kResultsListColumns[c].x, kResultsListTop - 0.03f));
  for (uint32_t r = 0; r < kResultsListPills; ++r) {
    const uint32_t row = kResultsListRows + 10 * r;
    std::vector<uint32_t> cells;
    for (uint32_t c = 0; c < kResultsListColumnCount; ++c) cells.push_back(resultsListText(w, row + 1 + c, kResultsListColumns[c].x, -0.015f));
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, resultsListRowY(r), 0, 1};
    children.push_back(w.element(kResultsPanelType, "results_list_row" + std::to_string(r), {}, std::move(cells),
                                 {{"transform", w.w.value("matrix4", at)}, {"elementId", w.u32(row)}}));
  }
  // from the screen's centre, as the HUD's panel is
  const float centre[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.576f, -0.432f, 0, 1};
  return w.element(kResultsPanelType, "results_panel", P{{"ePass.passId", "2d"}, {"eLayer.layer", "17"}}, children,
                   {{"transform", w.w.value("matrix4", centre)}});
}

std::vector<uint32_t> resultsOverrides(KtUIPackageWriter& w) {
  // lit: the star's own gold; dim: a dark grey of it
  const uint32_t on = w.w.dict({{"name", w.text("EventStar.On")}, {"tintred", w.u32(255)}, {"tintgreen", w.u32(255)},
                                {"tintblue", w.u32(255)}, {"tintalpha", w.u32(255)}});
  const uint32_t off = w.w.dict({{"name", w.text("EventStar.Off")}, {"tintred", w.u32(70)}, {"tintgreen", w.u32(70)},
                                 {"tintblue", w.u32(80)}, {"tintalpha", w.u32(255)}});
  return {on, off};
}

bool resultsPictureAssets(const std::string& dir) {
  bool ok = true;
  for (const ResultsColour& c : kResultsColours) ok = ok && ktWritePictureColour(dir, c.name, c.rgba, c.ids.material, c.ids.group);
  return ok;
}
