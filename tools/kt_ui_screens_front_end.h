// The front end's menu screens for the sample data, written into the front end's screen and
// layout packages (kt_ui_package_pack.cpp): the main menu, cup select, event select with the
// globe it turns, and the play-assist page, their controls drawn as flat pictures.
#pragma once

#include "support/kt_ui_package_writer.h"

#include <cstdint>
#include <vector>

// The screens, each bound to its page by name in the "frontend" scene.
std::vector<uint32_t> frontEndMenuScreens(KtUIPackageWriter& w);
// The element op_title's "title" text draws through: the page's title at the top of the screen.
constexpr uint32_t kPageTitleElement = 9580;
// The 2D panel of their pictures, drawn with the HUD's picture models (and the page's title).
uint32_t frontEndMenuLayout(KtUIPackageWriter& w);
