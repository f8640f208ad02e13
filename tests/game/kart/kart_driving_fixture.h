// The driving tests' fixture: the karts' fixture with the driving tuning, and grid kart 0
// settled on the road.
#pragma once

#include "kart_test_world.h"

#include "support/kt_test_step.h"

class KartDriving : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    useDrivingTuning();
  }
  // Grid kart 0 (the human's), settled on the road for half a second.
  Kart* settled() {
    Kart* kart = spawn(0, &entrants[0]);
    EXPECT_NE(kart, nullptr);
    EXPECT_NE(kart->getPhysics().body, nullptr);
    for (int i = 0; i < 30; ++i) drive(kt_test::kDt);
    return kart;
  }
  float forward(Kart* kart) { return kart->getHandling().getLocalForward(kart->getPhysics().getLinearVelocity()); }
};
