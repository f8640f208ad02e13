// The steering assist over a straight racing line: off without tutorial controls, the heading
// range and the input term, the ramp in and the fade out, the correction limit and the PID terms
// of a short run; and the nearby-spline query against a brute force over the spline's samples.
#include "kart_test_world.h"

#include "ai/ai_world_system.h"
#include "ai/spline.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "support/kt_test_step.h"
#include "track/track_space_volume.h"
#include "ui/utils/spline_path.h"

#include <cmath>

namespace {
using kt_test::kDt;
constexpr float kLineX = 77.0f;  // the racing line runs along +z through grid kart 0

// Each test starts from one state: the kart is on the ground and moving along the line's direction
// at 20 per second, the clock stands at 10 s and the racing line is set. A test then changes only
// the heading, the clock or the steering and calls assisted(), which runs the assist by itself
// without a physics step.
class KartSteeringAssistTest : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    setMask("kart.150cc._steeringAssist_instancebitmask0_", 0x1);
    setTyped("kart.150cc.steeringAssist_0._metadata_", GameValueCode::kString, "Human_SteeringAssist");
    // The numbers expected below follow from these values: input factor 0.5, direction factor 2,
    // gain 1.5, limit 0.8, PID weights 0.5, 0.1 and 0.01, and a fade-out of 1 s. Changing one here
    // means reworking the literals in the tests.
    const char* fields[][2] = {{"inputFactor", "0.5"},       {"directionFactor", "2.0"},
                               {"gain", "1.5"},              {"gainRamp", "1.0"},
                               {"maxCorrection", "0.8"},     {"PID_K_ErrorProportion", "0.5"},
                               {"PID_K_ErrorIntegral", "0.1"}, {"PID_K_ErrorDerivative", "0.01"},
                               {"maxDistanceForMultilpleSplines", "20.0"}, {"timeToTurnOn", "0.0"},
                               {"pathLookAheadDistance", "5.0"}, {"timeToTurnOff", "1.0"}};
    for (const auto& f : fields) setValue((std::string("kart.150cc.steeringAssist_0.") + f[0]).c_str(), f[1]);
    useDrivingTuning();
    players[0].controller = 1;
    kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    for (int i = 0; i < 30; ++i) drive(kDt);  // onto the ground
    ASSERT_EQ(kart->getPhysics().inAir, 0);
    SplinePath line(&KtMemorySystem::getDefault());
    // 31 points, 10 apart, from z = -100 to z = 200. Because the line starts at -100, a kart at z
    // = 0 is 100 along it.
    for (int i = 0; i <= 30; ++i) ASSERT_EQ(line.addPoint({kLineX, 0.0f, -100.0f + 10.0f * i, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}), 0);
    ASSERT_EQ(aiWorld.setRacingLine(line), 0);
    kart->getProgress().mainVolume = &volume;
    clock.gameTime = 10.0f;
    heading(0.0f, 20.0f);
  }
  void TearDown() override {
    // The volume belongs to the fixture, so the kart lets go of it while the kart still exists and
    // before the base class tears the world down.
    kart->getProgress().mainVolume = nullptr;
    KartTestWorld::TearDown();
  }
  // The body and the handling moving at (x, 0, z).
  void heading(float x, float z) {
    // No physics step runs between this and the assist, so the three velocities are written by
    // hand and have to agree.
    kart->getPhysics().setLinearVelocity({x, 0.0f, z, 0.0f});
    kart->getHandling().velocity = {x, 0.0f, z, 0.0f};
    kart->getHandling().localVelocity = {x, 0.0f, z, 0.0f};  // the kart faces +z
  }
  // Runs one assist step at the current clock time and returns the steering as the assist left it.
  // With steered false the step is not noted as steering, so the time since the last noted one
  // goes on growing and the fade-out can be tested. The yaw limit has to come back unchanged.
  float assisted(float steer, bool steered = true) {
    KartSteeringAssist& assist = kart->getHandling().steeringAssist;
    if (steered) assist.noteSteering();
    float maxYaw = 2.0f;
    assist.apply(maxYaw, steer, kDt);
    EXPECT_FLOAT_EQ(maxYaw, 2.0f);
    return steer;
  }

  GameClock clock;
  AIWorldSystem aiWorld{&KtMemorySystem::getDefault()};
  TrackSpaceVolume volume{&KtMemorySystem::getDefault(), nullptr};
  Kart* kart = nullptr;
};

TEST_F(KartSteeringAssistTest, WithoutTutorialControlsTheSteeringIsKept) {
  kart->getHandling().steeringAssist.tutorialControls = false;
  // This heading is off the line, so an active assist would have something to correct. Getting 0.3
  // back therefore shows that the assist is off, not that it had nothing to do.
  heading(5.0f, 20.0f);
  EXPECT_FLOAT_EQ(assisted(0.3f), 0.3f);
  EXPECT_EQ(kart->getHandling().steeringAssist.m_assistMode, 0);
}

TEST_F(KartSteeringAssistTest, HeadingInsideTheRangeLeavesTheInputTermAlone) {
  KartSteeringAssist& assist = kart->getHandling().steeringAssist;
  ASSERT_TRUE(assist.tutorialControls);
  (void)assisted(0.4f);
  EXPECT_EQ(assist.m_numQueryResults, 1);
  EXPECT_EQ(assist.m_assistMode, 1);
  EXPECT_FLOAT_EQ(assist.dpTangent, 0.0f);
  // Heading straight along the line adds no direction term, so the error is the input term alone:
  // 0.4 * 0.5 = 0.2.
  EXPECT_FLOAT_EQ(assist.m_error, 0.4f * 0.5f);
  EXPECT_NEAR(assist.queryResults[0].distanceAlong, 100.0f + kart->getWorldTransform()->col[3].z, 1e-2f);
}

TEST_F(KartSteeringAssistTest, TurnOnTimeZeroActsAsOneHundredthAndTheAssistFadesWithoutSteering) {
  KartSteeringAssist& assist = kart->getHandling().steeringAssist;
  (void)assisted(0.0f);
  EXPECT_FLOAT_EQ(assist.turnOnTime, 10.0f);
  clock.gameTime = 10.005f;
  (void)assisted(0.0f);
  // 0.005 s into a ramp of 0.01 s is one half. Floats near 10 are about 1e-6 apart, which the
  // division by 0.01 turns into about 1e-4, hence the wide tolerance.
  EXPECT_NEAR(assist.m_turnOnTransitionTween, 0.5f, 1e-3f);
  // Half the fade-out time after the last steering: half strength; past it: none.
  clock.gameTime = 10.505f;
  (void)assisted(0.3f, false);
  EXPECT_NEAR(assist.m_turnOnTransitionTween, 0.5f, 1e-3f);
  // 1.595 s after the last noted steering, past the 1 s fade-out. The heading is turned off the
  // line so that any strength left would show in the result.
  clock.gameTime = 11.6f;
  heading(5.0f, 20.0f);
  EXPECT_FLOAT_EQ(assisted(0.3f, false), 0.3f);
  EXPECT_FLOAT_EQ(assist.m_turnOnTransitionTween, 0.0f);
}

TEST_F(KartSteeringAssistTest, TheResultIsClampedToTheMaximumCorrection) {
  clock.gameTime = 10.0f;
  (void)assisted(0.0f);
  // Faded out, so the correction is 0: the player's full lock is still cut to the limit.
  clock.gameTime = 11.5f;
  EXPECT_FLOAT_EQ(assisted(-1.0f, false), -0.8f);
  EXPECT_FLOAT_EQ(assisted(1.0f, false), 0.8f);
  EXPECT_FLOAT_EQ(kart->getHandling().steeringAssist.m_steeringCorrection, 0.0f);
}

TEST_F(KartSteeringAssistTest, PidTermsMatchAHandComputationOverARun) {
  KartSteeringAssist& assist = kart->getHandling().steeringAssist;
  (void)assisted(0.0f);  // switches on at 10 s
  heading(5.0f, 20.0f);  // off the line's direction: h = 20 / sqrt(425) below the range [1, 1]
  const float dp = 20.0f / std::sqrt(425.0f) - 1.0f;
  const float steers[] = {0.2f, 0.4f, -0.1f};
  // The comparison starts from the assist's own state after the switch-on step, because the
  // integral and the derivative both depend on what came before.
  float previous = assist.m_error, integral = assist.errorIntegral;
  for (int k = 0; k < 3; ++k) {
    // Half a second after the switch-on the ramp is complete, and each step notes steering, so the
    // expected correction needs no fade factor.
    clock.gameTime = 10.5f + kDt * k;
    const float result = assisted(steers[k]);
    // For the first step dp is about -0.0299, the direction term about -0.038, and e = 0.1 - 0.038
    // = 0.062.
    const float e = steers[k] * 0.5f + 2.0f * std::asin(dp) * 0.63661975f;
    integral += e * kDt;
    const float derivative = (e - previous) / kDt;
    const float pid = 0.5f * e + 0.1f * integral + 0.01f * derivative;
    // The correction works against the sign of the PID output: a positive output steers negative,
    // by 1.5 times its size.
    const float c = (pid > 0.0f ? -1.0f : 1.0f) * 1.5f * std::fabs(pid);
    SCOPED_TRACE(k);
    EXPECT_NEAR(assist.dpTangent, dp, 1e-5f);
    EXPECT_NEAR(assist.m_error, e, 1e-5f);
    EXPECT_NEAR(assist.errorIntegral, integral, 1e-5f);
    // Dividing by the step time magnifies rounding in the error, so this tolerance is wider than
    // the others.
    EXPECT_NEAR(assist.errorDerivative, derivative, 1e-2f);
    EXPECT_NEAR(assist.pidOutput, pid, 1e-4f);
    EXPECT_NEAR(assist.m_steeringCorrection, c, 1e-4f);
    EXPECT_NEAR(result, std::fmax(-0.8f, std::fmin(0.8f, steers[k] + c)), 1e-4f);
    previous = e;
  }
}

TEST_F(KartSteeringAssistTest, NearbySplineQueryMatchesABruteForceOverSamples) {
  SplinePath bend(&KtMemorySystem::getDefault());
  // An arc of radius 40 from 0 to 6 radians, just short of a full circle, so its two ends stay
  // apart.
  for (int i = 0; i <= 24; ++i) {
    const float a = 0.25f * static_cast<float>(i);
    ASSERT_EQ(bend.addPoint({40.0f * std::cos(a), 0.0f, 40.0f * std::sin(a), 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}), 0);
  }
  AIWorldSystem curved(&KtMemorySystem::getDefault());
  ASSERT_EQ(curved.setRacingLine(bend), 0);
  Spline& spline = *curved.getTrackLine();
  // Points inside and outside the arc, each roughly 4 to 5 away from it. The second is also raised
  // by 1, which must not count in the distance.
  const KtVector4 points[] = {{35.0f, 0.0f, 5.0f, 0.0f}, {0.0f, 1.0f, 44.0f, 0.0f}, {-30.0f, 0.0f, -20.0f, 0.0f}};
  for (const KtVector4& p : points) {
    // The query measures on the horizontal plane.
    float bestSquare = 3.4e38f, bestAlong = 0.0f;
    SplinePoint sample;
    for (float d = 0.0f; d <= spline.getLength(); d += 0.01f)
      if (spline.sampleAtDistance(d, sample)) {
        const float dx = sample.point.x - p.x, dz = sample.point.z - p.z;
        if (dx * dx + dz * dz < bestSquare) bestSquare = dx * dx + dz * dz, bestAlong = d;
      }
    AINearbySpline found[AIWorldSystem::kMaxNearbySplines];
    ASSERT_EQ(curved.findNearbySplines(p, 100.0f, found, AIWorldSystem::kMaxNearbySplines), 1u);
    EXPECT_NEAR(found[0].distanceAlong, bestAlong, 0.05f);
    EXPECT_NEAR(found[0].distanceSquared, bestSquare, 0.05f);
    // The limit is a squared distance. The second point is about 4 away, so its square is about 16
    // and the limit 14.4: just too small to find the line, though a plain distance of 14.4 would
    // reach it.
    EXPECT_EQ(curved.findNearbySplines(p, bestSquare * 0.9f, found, AIWorldSystem::kMaxNearbySplines), 0u);
  }
}
} // namespace
