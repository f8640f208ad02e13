// The custom-event page's sample screen, written into the front end's screen and layout packages
// (kt_ui_package_pack.cpp).
#pragma once

#include "support/kt_ui_package_writer.h"

#include <cstdint>

// The "op_custom_event" screen in the "frontend" scene: the page's fifteen children (the confirm
// button with all its parts) and its three carousels (country, track, race mode), each with its
// touch area, four rows and five markers.
uint32_t customEventScreen(KtUIPackageWriter& w);
// The carousels' rows and markers where they rest, three columns across the screen. They carry
// no pictures: the front end's panel draws only so many.
uint32_t customEventLayout(KtUIPackageWriter& w);
