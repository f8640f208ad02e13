// The results screens' part of the sample front end's UI packages: the level and goals screens
// with the controls their overlays drive by name, and the pictures and texts those screens draw.
#pragma once

#include "support/kt_ui_package_writer.h"

#include <cstdint>
#include <string>

// The screens of op_results_level and op_results_goals.
std::vector<uint32_t> resultsScreens(KtUIPackageWriter& w);
// The 2D panel of their pictures and texts: the finish flag with its caption and position, the
// event panel with the experience, the level bar with its fill and pip stars, the ceremony and
// next-level texts and the continue prompt.
uint32_t resultsTexts(KtUIPackageWriter& w);
// The tints the race's stars take by their override names (lit or dim).
std::vector<uint32_t> resultsOverrides(KtUIPackageWriter& w);
// Writes into dir the picture assets of the level screen's own colours (picture_results_*);
// false, with a line on standard error, when a file cannot be written.
bool resultsPictureAssets(const std::string& dir);
