// The settings, credits, lobby, race-launcher and goals screens for the sample data, written into
// the front end's screen and layout packages (kt_ui_package_pack.cpp), their controls drawn as flat
// pictures.
#pragma once

#include "support/kt_ui_package_writer.h"

#include <cstdint>
#include <vector>

// The "mp_fe_my_stuff", "mp_credits", "mp_fe_lobby", "mp_debug" and "mp_my_goals" screens in the
// "frontend" scene.
std::vector<uint32_t> settingsScreens(KtUIPackageWriter& w);
// The 2D panels of their pictures, drawn with the HUD's picture models.
std::vector<uint32_t> settingsLayout(KtUIPackageWriter& w);
// The music button's two looks: on green, off red.
std::vector<uint32_t> settingsOverrides(KtUIPackageWriter& w);
