// The shop's screen for the sample data, written into the front end's screen and layout
// packages (kt_ui_package_pack.cpp) and drawn with the HUD's pictures.
#pragma once

#include "support/kt_ui_package_writer.h"

#include <cstdint>

// The "mp_shop" screen in the "frontend" scene: the page's 85 children by name (buttons, the
// seven category buttons, the screen's hit box), the square list's touch area and four rows.
uint32_t shopScreen(KtUIPackageWriter& w);
// The 2D panel of the shop's pictures and texts.
uint32_t shopLayout(KtUIPackageWriter& w);
