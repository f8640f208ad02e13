// The drift module's fixture: grid kart 0 with the driving tuning, and a drift module of its own
// on the kart's class parameters.
#pragma once

#include "kart_test_world.h"

#include "kart/kart_drift.h"
#include "support/kt_test_step.h"

// The test tuning: minAccelerator 0.5, engage 12, disengage 8,
// enter slip 0.28, exit slip 0.2, enter time 0.2, exit time 0.3; turn amounts against 0.3,
// neutral 0.5, into 1.0; lock grip 60 to 20, push 5 (wet 15 to 5, push 8).
class KartDrift : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    useDrivingTuning();
    kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    drift.classParams = &kart->getParameters();
    drift.enabled = true;
  }
  // A kart sliding fast on the ground with the throttle down: every enter condition holds.
  static KartHandlingModuleInput sliding() {
    KartHandlingModuleInput in;
    in.throttle = 1.0f;
    in.steer = 1.0f;
    in.bodyVelocity = KtVector4{0.0f, 0.0f, 20.0f, 0.0f};
    in.slip = 0.8f;
    in.grounded = true;
    in.onSplineJump = false;
    in.heightAboveGround = 0.3f;
    in.raceTime = 10.0f;
    in.lastHitTime = in.lastBumpTime = 0.0f;
    in.dt = kt_test::kDt;
    return in;
  }
  // The module put in a state with its time there.
  void place(int32_t state, float timeInState, int32_t side = 2) {
    drift.reset();
    drift.state = state;
    drift.pendingLockSide = side;
    (state == 1 ? drift.timeInState1 : state == 2 ? drift.timeInState2 : drift.timeInState0) = timeInState;
  }

  Kart* kart = nullptr;
  KartDriftModule drift;
};
