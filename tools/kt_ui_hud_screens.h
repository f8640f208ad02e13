// The race's HUD screens for the sample data, written beside the front end's packages by
// kt_ui_package_pack.
#pragma once

#include <cstdint>
#include <string>

// Writes into dir: hud_screens.pkg (the "main" stage with the main and HUD scenes, and the
// "op_hud" and "op_hud_main" screens with their controls), hud_layout.pkg (the controls'
// pictures and texts) and the picture assets they draw with (picture_*.dat and .info). False,
// with a line on standard error, when a file cannot be written.
bool ktWriteHudScreens(const std::string& dir);

// The asset id of the picture model of one of the HUD's colours ("panel", "head", "dot"...), 0
// for a name it does not have: other screens draw with the same pictures.
uint64_t ktHudPictureModel(const char* colour);

// The asset ids of one more picture colour: its material, mesh group and model (the bundle
// manifest lists them with the HUD's).
struct KtPictureIds {
  uint64_t material, group, model;
};
// Writes the material, mesh group and model of one more picture colour (picture_NAME_*.dat and
// .info) over the shared picture type, texture (or the one of id texture, when not 0) and square;
// the model's id is the manifest's.
bool ktWritePictureColour(const std::string& dir, const char* name, const float (&rgba)[4], uint64_t material, uint64_t group,
                          uint64_t texture = 0);

// What the front end's screen writers share.
namespace kt_menu_screens {
// The front end's 2D panel offset: from the canvas's corner to its middle.
constexpr float kPanelX = -0.576f, kPanelY = -0.432f;
// Whether two optional names are the same text.
inline bool same(const char* a, const char* b) { return a != nullptr && b != nullptr && std::string(a) == b; }
// Whether a part's name ends with tail (part classes go by their name's ending).
inline bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
// The default prefab button's parts, in its own order: it needs them all, or it stays hidden.
constexpr const char* kDefaultButtonParts[] = {
    "button_hitbox",           "button_anim",              "button_text_anim",          "button_text",
    "button_text_buy",         "button_text_price",        "button_text_large_anim",    "button_text_large",
    "button_text_short",       "button_object",            "button_object_left",        "button_object_right",
    "button_short_object",     "button_short_object_left", "button_short_object_right", "button_object_flag_right",
    "button_object_flag_left", "button_object_cost_nub",   "button_object_cost_middle", "button_object_cost_end",
    "button_object_gem_icon",  "button_object_coin_icon",  "button_glint",              "button_glint_object1",
    "button_glint_object2",    "button_flare",             "button_flare_object",       "button_stars",
    "button_gems",             "button_facebook",          "button_generic_icon"};
constexpr uint32_t kDefaultButtonPartCount = sizeof(kDefaultButtonParts) / sizeof(kDefaultButtonParts[0]);
// Whether a default button's part is one of its labels (a style shows one of them).
inline bool isDefaultButtonLabel(const std::string& part) {
  return part == "button_text" || part == "button_text_buy" || part == "button_text_large" || part == "button_text_short";
}
// A default button part's control class, by its name.
inline const char* defaultButtonPartType(const std::string& part) {
  if (endsWith(part, "_anim")) return "CANB";
  if (part.rfind("button_text", 0) == 0) return "CSTB";
  return "CTBS";
}
}  // namespace kt_menu_screens
