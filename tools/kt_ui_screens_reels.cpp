// The prize reels' sample screen: three panels across the screen's middle, free, coins, gems.
#include "kt_ui_screens_reels.h"

#include "kt_ui_picture_builder.h"

#include "base/text/kt_hash.h"

#include <string>

namespace {
constexpr uint32_t kReelsGeneric = 0x0F4F70A5u;
constexpr uint32_t kReelsText = 0x0F52786Fu;
// Node ids from 800, element ids from 900; a reel's panel element is 900 + 10 x reel.
constexpr uint32_t kReelsNode = 800, kReelsElement = 900, kSpinsValueElement = 940;
const char* const kReelsControls[3] = {"reel_free", "reel_coins", "reel_gems"};
// A reel's coloured panel ("panel_shade") and, over it, the clear touch panel a tap takes it by
// ("panel_frame"), centred in package units from the screen's middle: the group moves the
// package's origin (the canvas's (640, 360)) there, as the HUD's does. On kova's 4:3 window the
// free reel's covers screen points (0.15 to 0.33, 0.33 to 0.67).
constexpr float kReelsX[3] = {-0.4f, 0.0f, 0.4f};
constexpr float kReelsY = 0.0f;
constexpr float kReelsWidth = 0.2933333f, kReelsHeight = 0.3f;
constexpr float kDrawnCentre[2] = {-0.576f, -0.432f};
// The clear picture among the HUD's colours (first + 6).
constexpr uint64_t kClearModel = 6;
} // namespace

uint32_t reelsScreen(KtUIPackageWriter& w) {
  const auto control = [&w](const char (&type)[5], uint32_t id, const char* name, std::vector<uint32_t> children = {},
                            uint32_t elementId = 0) {
    std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(name))}};
    if (elementId != 0) extra.push_back({"elementId", w.u32(elementId)});
    return w.node(type, id, std::move(children), extra);
  };
  std::vector<uint32_t> controls;
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t base = kReelsNode + 20 * k;
    controls.push_back(control("CRRR", base, kReelsControls[k],
                               {control("CTBS", base + 1, "panel_frame", {}, kReelsElement + 10 * k),
                                control("CTBS", base + 6, "panel_shade", {}, kReelsElement + 10 * k + 1),
                                control("CBTB", base + 2, "button"), control("CTBS", base + 3, "perk_top"),
                                control("CTBS", base + 4, "perk_mid"), control("CTBS", base + 5, "perk_bottom")}));
  }
  controls.push_back(control("CSTB", kReelsNode + 70, "spins_value", {}, kSpinsValueElement));
  // hidden until the page shows its controls
  return w.node("SNBS", kReelsNode + 99, std::move(controls),
                {{"priority", w.u32(60)}, {"scenename", w.text("main")}, {"pageId", w.u32(KtHash::djb2("op_results_reels"))},
                 {"visible", w.w.boolean(false)}});
}

uint32_t reelsLayout(KtUIPackageWriter& w, uint64_t pictureModels) {
  std::vector<uint32_t> pictures, drawn;
  for (uint32_t k = 0; k < 3; ++k) {
    const std::string name = std::string("reel_panel_") + std::to_string(k);
    drawn.push_back(ktUiPictureElement(w, name + "_touch", kReelsElement + 10 * k, kReelsX[k], kReelsY, kReelsWidth,
                                       kReelsHeight, pictureModels + kClearModel));
    drawn.push_back(ktUiPictureElement(w, name, kReelsElement + 10 * k + 1, kReelsX[k], kReelsY, kReelsWidth, kReelsHeight,
                                       pictureModels + k));
  }
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.04f, 0.22f, 0, 1};
  drawn.push_back(w.element(kReelsText, "reels_spins_value", {{"eLayer.layer", "20"}}, {},
                            {{"transform", w.w.value("matrix4", at)}, {"style", w.text("grid")}, {"debugText", w.text("")},
                             {"elementId", w.u32(kSpinsValueElement)}}));
  const float centre[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, kDrawnCentre[0], kDrawnCentre[1], 0, 1};
  pictures.push_back(w.element(kReelsGeneric, "reels_drawn", {}, drawn,
                               {{"transform", w.w.value("matrix4", centre)}, {"elementId", w.u32(kReelsElement + 98)}}));
  return w.element(kReelsGeneric, "reels_panel", {{"ePass.passId", "2d"}, {"eLayer.layer", "9"}}, pictures,
                   {{"elementId", w.u32(kReelsElement + 99)}});
}
