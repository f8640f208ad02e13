// Tilt steering: the dead-zone edge, saturation, the roll's sign, the lead player's sensitivity,
// and the attitude polled from the motion script at 60 Hz.
#include "framework/input/core_motion_tilt_handler.h"
#include "framework/input/tilt_input_handler.h"
#include "device_input_fixture.h"

namespace {

// Turns device attitudes into steering and checks the result against the configured curve. The
// pitch is divided by the maximum tilt angle; below the dead zone of 0.25 the steering is zero,
// and from there to 1 the fraction is stretched to 0..1 and put through the curve. The sign
// follows the pitch and is reversed by a positive roll. Most tests store an attitude directly,
// while the last one lets update() poll it from a motion script.
class TiltInput : public DeviceInputFixture {
public:
  void SetUp() override {
    DeviceInputFixture::SetUp();
    // The third letter tells the names apart: "iPad" has an 'a' and gets 40 degrees, "iPhone" has
    // an 'h' and gets 30. The other values are the same in both sets.
    for (const char* name : {"iPad_tilt_params", "iPhone_tilt_params"})
      instance("tilt_input", "tilt_input_params", name,
               {{"deadZone", "0.25"}, {"maxTiltAngle", std::string(name)[2] == 'a' ? "40" : "30"},
                {"maxTiltAngleMinSensitivity", "20"}, {"inputCurve", "0,0.2,0.5,0.6,1,1"}});
  }
  // The handler goes first, because it was given pointers to the context and the database that the
  // base fixture tears down.
  void TearDown() override {
    tilt.reset();
    KtMotionManager::installScript(nullptr);
    DeviceInputFixture::TearDown();
  }
  // The parameter source is set before initialise(), and phone chooses between the two sets.
  TiltInputHandler& start(bool phone = false) {
    tilt = std::make_unique<TiltInputHandler>(&context);
    tilt->setParamsSource(db.get(), phone);
    EXPECT_EQ(tilt->initialise(), 0);
    EXPECT_EQ(tilt->activate(), 0);
    return *tilt;
  }
  // Reads the curve of set 0 for both devices, which works because both sets are given the same
  // inputCurve.
  float curve(float t) const {
    return GameValueXYCurve::evaluate(*GameValueXYCurve::getCurve(db->lookup("tilt_input.tilt_input_params_0.inputCurve")->value), t);
  }
  static float radians(float degrees) { return degrees * 3.14159265358979f / 180.0f; }

  std::unique_ptr<TiltInputHandler> tilt;
};

// No motion script is installed, so update() replaces the stored 0.5 values with a level attitude.
TEST_F(TiltInput, WithoutDeviceMotionItSteersZero) {
  start();
  EXPECT_FALSE(CoreMotionTiltHandler::instance()->motionManager().isDeviceMotionActive());
  tilt->storeAttitude(0.5f, 0.5f, 0.5f);
  ASSERT_EQ(tilt->update(0.0f), 0);
  EXPECT_EQ(tilt->getPitch(), 0.0f) << "every read without an attitude is level";
  EXPECT_EQ(tilt->getSteering(), 0.0f);
}

// A quarter of 40 degrees is 10, so the fraction is exactly 0.25 and (0.25 - 0.25) / 0.75 asks the
// curve at 0. At 9.6 degrees the fraction is 0.24 and the curve is not used.
TEST_F(TiltInput, PitchAtTheDeadZoneGivesTheCurveAtZeroJustBelowGivesZero) {
  start();
  tilt->storeAttitude(0.0f, 0.25f * radians(40.0f), 0.0f);
  EXPECT_FLOAT_EQ(tilt->getSteering(), curve(0.0f));
  tilt->storeAttitude(0.0f, 0.24f * radians(40.0f), 0.0f);
  EXPECT_EQ(tilt->getSteering(), 0.0f);
}

// Twice the maximum angle is cut to 1. A roll of 0 or below keeps the pitch's sign, and a roll of
// 0.1 turns it.
TEST_F(TiltInput, BeyondTheMaximumSaturatesAndTheSignsFollowPitchAndRoll) {
  start();
  struct Case {
    float roll;
    float pitch;
    float expected;
  };
  const float full = curve(1.0f);
  const Case cases[] = {{0.0f, 2.0f * radians(40.0f), full},
                        {0.0f, -2.0f * radians(40.0f), -full},
                        {0.1f, 2.0f * radians(40.0f), -full},  // turned round: reversed
                        {-0.1f, 2.0f * radians(40.0f), full}};
  for (const Case& c : cases) {
    tilt->storeAttitude(c.roll, c.pitch, 0.0f);
    EXPECT_FLOAT_EQ(tilt->getSteering(), c.expected) << c.roll << " " << c.pitch;
  }
}

// With no lead player 20 degrees is half of 40, giving (0.5 - 0.25) / 0.75, about 0.33. At
// sensitivity 0 the maximum drops to 20 degrees, so the same tilt is full steering.
TEST_F(TiltInput, TheLeadPlayersSensitivityBlendsTheMaximumAngle) {
  start();
  tilt->storeAttitude(0.0f, 0.5f * radians(40.0f), 0.0f);
  EXPECT_FLOAT_EQ(tilt->getSteering(), curve((0.5f - 0.25f) / 0.75f)) << "no lead player: maxTiltAngle";
  DeviceInputContext::LeadPlayer lead;
  lead.tiltSensitivity = 0.0f;
  context.setLeadPlayer(&lead);
  tilt->storeAttitude(0.0f, radians(20.0f), 0.0f);
  EXPECT_FLOAT_EQ(tilt->getSteering(), curve(1.0f)) << "sensitivity 0: the minimum-sensitivity angle";
}

// 30 degrees is the whole iPhone range; with the iPad's 40 it would reach the curve only at about
// 0.67.
TEST_F(TiltInput, APhoneReadsTheIPhoneSet) {
  start(true);
  tilt->storeAttitude(0.0f, radians(30.0f), 0.0f);
  EXPECT_FLOAT_EQ(tilt->getSteering(), curve(1.0f));
}

// The clock reads a double owned by the test, so time moves only when the test changes it.
double manualClock(void* user) { return *static_cast<double*>(user); }

TEST_F(TiltInput, TheAttitudeIsPolledFromTheMotionScriptAt60Hz) {
  double now = 100.0;
  KtMotionScript script(&pool, &manualClock, &now);
  ASSERT_EQ(script.addSample({0.0, 0.1, 0.0}), 0);
  ASSERT_EQ(script.addSample({-0.2, 0.3, 0.4}), 0);
  // Installed before start(), so that the handler finds a motion source when it is initialised.
  KtMotionManager::installScript(&script);
  start();
  const KtMotionManager& motion = CoreMotionTiltHandler::instance()->motionManager();
  EXPECT_TRUE(motion.isDeviceMotionActive());
  EXPECT_DOUBLE_EQ(motion.deviceMotionUpdateInterval(), 1.0 / 60.0);
  ASSERT_EQ(tilt->update(0.0f), 0);
  EXPECT_FLOAT_EQ(tilt->getPitch(), 0.1f);
  // One and a half intervals after the start lies in the middle of the second sample, well away
  // from a rounding edge.
  now += 1.5 / 60.0;  // inside the second sample's sixtieth
  ASSERT_EQ(tilt->update(0.0f), 0);
  EXPECT_FLOAT_EQ(tilt->getRoll(), -0.2f);
  EXPECT_FLOAT_EQ(tilt->getYaw(), 0.4f);
  now += 10.0;
  ASSERT_EQ(tilt->update(0.0f), 0);
  EXPECT_FLOAT_EQ(tilt->getPitch(), 0.3f) << "the last sample holds";
  // Shutting down also removes the shared instance, so the motion reference taken above must not
  // be used after this.
  ASSERT_EQ(tilt->shutdown(), 0);
  EXPECT_EQ(CoreMotionTiltHandler::instance(), nullptr);
}

} // namespace
