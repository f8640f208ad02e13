// The results screens' part of the sample front end's UI packages: the level and goals screens
// with the controls their overlays drive by name, and the texts those screens draw.
#pragma once

#include "support/kt_ui_package_writer.h"

#include <cstdint>

// The screens of op_results_level and op_results_goals.
std::vector<uint32_t> resultsScreens(KtUIPackageWriter& w);
// The 2D panel of their texts: the finish caption and position, the experience, the levels and
// the continue prompt.
uint32_t resultsTexts(KtUIPackageWriter& w);
