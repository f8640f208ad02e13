// The results screens of the sample front end.
#include "kt_ui_screens_results.h"

#include "base/text/kt_hash.h"

#include <string>
#include <tuple>

namespace {
constexpr uint32_t kResultsTextType = 0x0F52786Fu;  // the layout's text element type
constexpr uint32_t kResultsPanelType = 0x0F4F70A5u;  // a generic element: the 2D panel
constexpr uint32_t kResultsFirstId = 420;               // the texts' element ids from here

struct ResultsText {
  const char* page;
  const char* control;
  const char* style;
  float x, y;  // package units around the screen's middle, y up
};
// The flag's caption and position high up, the experience in the middle, the level texts below,
// the goals' prompt at the bottom.
const ResultsText kResultsTexts[] = {
    {"op_results_level", "flag_text_title", "title", -0.2f, 0.25f},
    {"op_results_level", "flag_text_position", "title", -0.2f, 0.25f},
    {"op_results_level", "panel_xp_title", "grid", -0.3f, 0.08f},
    {"op_results_level", "panel_xp_value", "grid", -0.05f, 0.08f},
    {"op_results_level", "panel_vip_text", "grid", 0.1f, 0.08f},
    {"op_results_level", "ceremony_text_level", "subtitle", -0.3f, -0.05f},
    {"op_results_level", "ceremony_text_cc", "subtitle", 0.05f, -0.05f},
    {"op_results_level", "next_panel_text_level", "subtitle", -0.3f, -0.12f},
    {"op_results_level", "text_continue", "grid", -0.2f, -0.28f},
    {"op_results_goals", "tap_to_continue", "grid", -0.2f, -0.28f},
};
} // namespace

std::vector<uint32_t> resultsScreens(KtUIPackageWriter& w) {
  auto control = [&w](const char (&type)[5], uint32_t id, const char* name) {
    return w.node(type, id, {}, {{"controlId", w.u32(KtHash::djb2(name))}});
  };
  std::vector<uint32_t> level = {control("CANB", 401, "flag_root_anim"), control("CANB", 402, "flag_text_anim"),
                                 control("CANB", 403, "panel_root_anim"), control("CANB", 404, "level_root_anim"),
                                 control("CANB", 405, "level_bar"), control("CANB", 406, "level_bar_glow")};
  std::vector<uint32_t> goals = {control("CANB", 441, "goals_container_anim")};
  uint32_t id = 450;
  for (uint32_t i = 0; i < sizeof(kResultsTexts) / sizeof(kResultsTexts[0]); ++i) {
    const ResultsText& t = kResultsTexts[i];
    const uint32_t node = w.node("CSTB", id++, {},
                                 {{"controlId", w.u32(KtHash::djb2(t.control))}, {"elementId", w.u32(kResultsFirstId + i)}});
    (std::string(t.page) == "op_results_level" ? level : goals).push_back(node);
  }
  auto screen = [&w](uint32_t nodeId, const char* page, std::vector<uint32_t> controls) {
    return w.node("SNBS", nodeId, std::move(controls),
                  {{"priority", w.u32(100)}, {"scenename", w.text("frontend")}, {"pageId", w.u32(KtHash::djb2(page))}});
  };
  return {screen(400, "op_results_level", level), screen(440, "op_results_goals", goals)};
}

uint32_t resultsTexts(KtUIPackageWriter& w) {
  using P = KtUIPackageWriter::Params;
  std::vector<uint32_t> texts;
  for (uint32_t i = 0; i < sizeof(kResultsTexts) / sizeof(kResultsTexts[0]); ++i) {
    const ResultsText& t = kResultsTexts[i];
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, 0, 1};
    texts.push_back(w.element(kResultsTextType, std::string("results_") + t.control + std::to_string(i), {}, {},
                              {{"transform", w.w.value("matrix4", at)}, {"style", w.text(t.style)},
                               {"debugText", w.text("")}, {"elementId", w.u32(kResultsFirstId + i)}}));
  }
  return w.element(kResultsPanelType, "results_panel", P{{"ePass.passId", "2d"}, {"eLayer.layer", "30"}}, texts);
}
