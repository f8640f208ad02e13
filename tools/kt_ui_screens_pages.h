// The boot, loading and pause pages' part of the sample UI packages, and the HUD's start lights
// and race intro, written by kt_ui_package_pack beside the title and the HUD.
#pragma once

#include "support/kt_ui_package_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// The boot page's logos, legal text and spinner, to sit in the boot page's own screen.
std::vector<uint32_t> bootPageControls(KtUIPackageWriter& w);
// The screens of "mp_loading" (backdrop, first-race text and logo, loading bar and text,
// spinner, the way back's hint with its picture, title and body) and "mp_pause" (its box and title).
std::vector<uint32_t> pageScreens(KtUIPackageWriter& w);
// The front end's 2D panel of those pages' pictures and texts.
uint32_t pagesLayout(KtUIPackageWriter& w);

// "lights_single" for "op_hud_main": five lights in a row across the screen's upper middle, each
// a dark lamp with a red bulb.
uint32_t startLightsControl(KtUIPackageWriter& w);
// "intro" for "op_hud": the "go" banner's text.
uint32_t raceIntroControl(KtUIPackageWriter& w);
// The HUD's 2D panel of the lights and the banner.
uint32_t startLightsLayout(KtUIPackageWriter& w);

// The asset id of the picture model of one of these screens' own colours ("lamp", "bulb",
// "logo", "sky", "balloon", "crowd", "grey", "tile"), 0 for a name it does not have.
uint64_t ktPagePictureModel(const char* colour);
// Writes those colours' pictures (picture_NAME_*.dat and .info) into dir.
bool ktWritePagePictures(const std::string& dir);
// Writes the pictures the loading page's tips and the image tutorial name (image category 16)
// into dir as one-colour native textures (.vyr; the pages ask for ".tga").
bool ktWriteTutorialPictures(const std::string& dir);
