// The common control classes every menu page, overlay and HUD page may name: each answers its
// class name and the four-character code it is registered under, on the base its family
// derives from. What each shows comes with the control issues that replace these.
#pragma once

#include "ui/controls/ui_badge_controls.h"
#include "ui/controls/ui_basic_controls.h"
#include "ui/controls/ui_button.h"
#include "ui/controls/ui_button_default.h"
#include "ui/controls/ui_button_variants.h"
#include "ui/controls/ui_driver_buttons.h"
#include "ui/controls/ui_event_select_buttons.h"
#include "ui/controls/ui_event_select_node.h"
#include "ui/controls/ui_progress_bar.h"
#include "ui/controls/ui_slider_buttons.h"
#include "ui/controls/ui_star_effects.h"

// One control class: its code, its name and a constructor that passes its code down, so a
// node answers the code of the factory that made it.
#define UI_COMMON_CONTROL(Class, Base, Code)                                                                         \
  class Class : public Base {                                                                                        \
  public:                                                                                                            \
    static constexpr uint32_t kTypeCode = ktUITypeCode(Code);                                                        \
    explicit Class(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : Base(provider, typeCode) {}            \
    const char* getClassName() const override { return #Class; }                                                     \
    uint32_t getTypeCode() const override { return kTypeCode; }                                                      \
  }

UI_COMMON_CONTROL(UiControlGoalPill, UiControl, "CGLP");

#undef UI_COMMON_CONTROL
