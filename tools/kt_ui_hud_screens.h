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
// .info) over the shared picture type, texture and square; the model's id is the manifest's.
bool ktWritePictureColour(const std::string& dir, const char* name, const float (&rgba)[4], uint64_t material, uint64_t group);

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
}  // namespace kt_menu_screens
