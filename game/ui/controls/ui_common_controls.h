// The common control classes every menu page, overlay and HUD page may name, in one include.
#pragma once

#include "ui/controls/ui_badge_controls.h"
#include "ui/controls/ui_basic_controls.h"
#include "ui/controls/ui_button.h"
#include "ui/controls/ui_button_default.h"
#include "ui/controls/ui_button_variants.h"
#include "ui/controls/ui_driver_buttons.h"
#include "ui/controls/ui_event_select_buttons.h"
#include "ui/controls/ui_event_select_node.h"
#include "ui/controls/ui_goal_pill.h"
#include "ui/controls/ui_progress_bar.h"
#include "ui/controls/ui_slider_buttons.h"
#include "ui/controls/ui_star_effects.h"
