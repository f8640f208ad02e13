// The driver pages' screens for the sample data, written into the front end's screen and layout
// packages (kt_ui_package_pack.cpp) and drawn with the HUD's pictures.
#pragma once

#include "support/kt_ui_package_writer.h"

#include <cstdint>
#include <vector>

// The "op_help_buttons" row, the "op_driver_panel" controls and the screens of the driver
// select, summary, outfit, kart and perks pages (the perks list's rows and markers included).
std::vector<uint32_t> driverScreens(KtUIPackageWriter& w);
// The 2D panel of their pictures.
uint32_t driverLayout(KtUIPackageWriter& w);
// The help buttons' image overrides, one per kind the overlay names.
std::vector<uint32_t> helpButtonOverrides(KtUIPackageWriter& w);
