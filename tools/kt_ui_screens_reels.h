// The prize reels' screen for the sample data, written into the race's screen and layout
// packages (kt_ui_hud_screens.cpp) beside the HUD, whose pictures it draws with.
#pragma once

#include "support/kt_ui_package_writer.h"

#include <cstdint>

// The "op_results_reels" screen in the "main" scene: the three reels, each with the panel a tap
// takes it by, its button and its perk rows, and the spins count.
uint32_t reelsScreen(KtUIPackageWriter& w);
// The 2D panel of the reels' pictures and the spins text, drawn with the picture model of
// colour index first + n (panel, bar and icon colours: models first, first + 1, first + 2; the
// clear touch panels first + 6).
uint32_t reelsLayout(KtUIPackageWriter& w, uint64_t pictureModels);
