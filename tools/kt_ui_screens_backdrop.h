// The main-menu backdrop's part of the sample front end's UI packages: the overlay's screen and
// the pictures it moves (backdrop, crowds, logo, balloons and confetti).
#pragma once

#include "support/kt_ui_package_writer.h"

#include <cstdint>
#include <string>

// The "op_main_menu_background" screen: its 115 controls, each its own node by name.
uint32_t backdropScreen(KtUIPackageWriter& w);
// The 2D panel of its pictures, behind every page's: the sky, the foreground strip, the two
// crowds and the logo where they stand, and a balloon, a piece of confetti and a burst piece
// that the overlay places (each a group whose matrix the overlay sets, around its picture).
uint32_t backdropLayout(KtUIPackageWriter& w);
// The "DefaultPosition" override the overlay places its balloons and confetti through: the
// control's matrix rides on it to the element it names.
uint32_t backdropOverride(KtUIPackageWriter& w);
// Writes the pictures the boot and the backdrop wait for ("logo_brackenmoor", "logo_kova",
// "main_background" and "main_foreground", the menus' splash folder) as white 4 x 4 native
// texture files (.vyr) into dir: the pictures' colours come from their models, the textures only
// let them load.
bool ktWriteSplashPictures(const std::string& dir);
// Writes one 4 x 4 native texture file of a single colour (bgra: blue in the low byte, alpha in
// the high one) to path.
bool ktWriteFlatPicture(const std::string& path, uint32_t bgra);
