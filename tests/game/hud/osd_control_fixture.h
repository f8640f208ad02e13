// A HUD control under test: an op_hud page with a race state and a viewed entrant whose kart
// the test can damage, fuel and boost, and the package children bound by name.
#pragma once

#include "hud/op_hud.h"
#include "hud/osd_race_state.h"

#include "base/core/memory/kt_memory_system.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "support/kt_failing_pool.h"
#include "ui/kt_test_ui_services.h"

#include "../ui/ui_test_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class OsdControlTest : public ::testing::Test {
protected:
  OsdControlTest() {
    hud.setRaceState(&race);
    hud.setTargetEntrant(&entrant);
    entrant.kart = &kart;
    kart.setEntrant(&entrant, false, false);
  }
  ~OsdControlTest() override { kart.setEntrant(nullptr, false, false); }

  // Binds the control to the page and a test part under each child name.
  template <class Control>
  UiTestParts attach(Control& control, const std::vector<std::string>& names) {
    control.setOwnerPage(&hud);
    return bindTestParts(control, names);
  }
  // Steps the control n frames of dt.
  template <class Control>
  static void run(Control& control, int32_t frames, float dt) {
    for (int32_t i = 0; i < frames; ++i) control.onPageUpdate(dt);
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtTestUIServices services{&pool, &pool};
  OP_Hud hud{nullptr, nullptr, &pool};
  OsdRaceState race;
  Entrant entrant;
  Kart kart{nullptr};
};
