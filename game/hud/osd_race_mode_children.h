// The race-mode panel's children in their binding order: the control binds them by these names and
// the sample package writer lays them out under them.
#pragma once

#include <cstdint>

inline constexpr int32_t kOsdRaceModeChildCount = 31;
inline constexpr const char* kOsdRaceModeChildNames[kOsdRaceModeChildCount] = {
    "clock_base", "clock_anim", "clock_red", "clock_blue", "clock_yellow", "clock_white",
    "elim_clock_base", "elim_clock_anim", "elim_clock_red", "elim_clock_blue", "elim_clock_yellow", "elim_clock_white",
    "gate00_base", "gate01_base", "gate02_base", "gate03_base", "gate04_base",
    "gate00_colour", "gate01_colour", "gate02_colour", "gate03_colour", "gate04_colour",
    "trigger_gate_anim", "trigger_gate_colour", "trigger_arrow_anim", "trigger_arrow_colour", "trigger_text_anim",
    "trigger_text", "trigger_star_anim_1", "trigger_star_anim_2", "trigger_star_anim_3"};
