// op_globe: the pins placed at rest and where the rotated globe carries them, the extent, the
// lobby karts' cues, the looks shown at activation and what each update hands the controls.
#include "overlays/op_globe.h"

#include "overlay_test_world.h"
#include "ui/system/ui_flow_manager.h"

#include <cmath>

namespace {
// A pin whose node matrices the test sets (the package's elements would measure them).
class alignas(16) TestGlobePin : public UiControlGlobeNode {
public:
  using UiControlGlobeNode::UiControlGlobeNode;
  // Both overrides ignore the node index and return the address of a member, so a test can change
  // layout or world after loading and the next query sees the new value.
  const KtMatrix4* getNodeWorldMatrix(int32_t) override { return &world; }
  const KtMatrix4* getNodeLayoutMatrix(int32_t) override { return &layout; }
  KtMatrix4 world;
  KtMatrix4 layout;
};

// Relies on a default KtMatrix4 being the identity, so only the fourth column, which holds the
// translation, needs setting.
KtMatrix4 translation(float x, float y, float z) {
  KtMatrix4 m;
  m.col[3] = KtVector4{x, y, z, 1.0f};
  return m;
}

// A quarter turn about y: (x, y, z) goes to (z, y, -x).
KtMatrix4 quarterTurnAboutY() {
  // Each column is the image of one axis: x goes to (0, 0, -1) and z to (1, 0, 0), while column 1
  // keeps the identity's y axis.
  KtMatrix4 m;
  m.col[0] = KtVector4{0.0f, 0.0f, -1.0f, 0.0f};
  m.col[2] = KtVector4{1.0f, 0.0f, 0.0f, 0.0f};
  return m;
}

// The tolerance is absolute and per component. EXPECT rather than ASSERT lets one failure report
// every column that differs.
void expectMatrixNear(const KtMatrix4& actual, const KtMatrix4& expected) {
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(actual.col[c].x, expected.col[c].x, 1e-5f) << "column " << c;
    EXPECT_NEAR(actual.col[c].y, expected.col[c].y, 1e-5f) << "column " << c;
    EXPECT_NEAR(actual.col[c].z, expected.col[c].z, 1e-5f) << "column " << c;
    EXPECT_NEAR(actual.col[c].w, expected.col[c].w, 1e-5f) << "column " << c;
  }
}

// The helpers hang their controls under the globe's own screen, so the tests call start() before
// pin() or bind().
class OverlayGlobe : public OverlayTestWorld {
protected:
  OP_Globe* globe() { return overlay<OP_Globe>(OverlayPageManager::kGlobe); }
  // A pin of that child name carrying globeId, loaded under the globe's screen.
  TestGlobePin& pin(const char* name, uint32_t globeId) {
    // The pin is added before its id is computed, so the first pin gets 3001, the second 3002 and
    // so on, and the ids stay unique within a test.
    pins.emplace_back(&services);
    TestGlobePin& control = pins.back();
    EXPECT_EQ(control.loadProperties(records.make("CGBN", {{"id", 3000u + uint32_t(pins.size())},
                                                           {"controlId", KtHash::djb2(name)},
                                                           {"globeId", globeId}})), 0);
    control.setParentLink(&screenOf(OverlayPageManager::kGlobe));
    (void)control.onLoaded();
    EXPECT_EQ(control.getGlobeId(), int32_t(globeId));
    return control;
  }
  // Puts kart 0 at one position and then moves it to another, leaving only the second step's cues
  // to count. The arguments after the slot are shown, running, variant, animation position and
  // colour.
  void runKart(float from, float to) {
    const KtColourRgba white{255, 255, 255, 255};
    overlays().setGlobeKartState(0, 1, 1, 0, from, white);
    (void)cuesPlayed(307);
    // The first placement can itself sound the cue: the third case moves the kart from 0.1, where
    // the second left it, up to 0.5. Without this clear that cue would be counted as part of the
    // step under test.
    sound.clearCalls();
    overlays().setGlobeKartState(0, 1, 1, 0, to, white);
  }

  // Deques, because adding at the end does not move existing elements: the references pin()
  // returns and any links to the controls stay valid when another one is added.
  std::deque<TestGlobePin> pins;
  std::deque<UiControlGlobeKart> kartControls;
  std::deque<RecordingControl> models;
};
} // namespace

TEST_F(OverlayGlobe, APinAtRestIsItsLayoutScaledAboutTheCentreAfterTheOffset) {
  struct Case {
    const char* scale;
    bool offset;
    KtVector4 expected;  // the translation of S x C for a pin laid out at (1, 2, 3)
  };
  // The offset is added before the scale: z = 3 with scale 2 gives 6 without the offset and (3 +
  // 5) x 2 = 16 with it. Scaling first would give 11.
  const Case cases[] = {{"1", false, {1, 2, 3, 1}}, {"2", false, {2, 4, 6, 1}}, {"2", true, {2, 4, 16, 1}},
                        {"1", true, {1, 2, 8, 1}}};
  for (const Case& c : cases) {
    setNumber("ui.op_globe.surfacePinsScale", c.scale);
    // Only the first pass starts the UI; later passes get their new scale through
    // reloadTweakables().
    if (!started) start();
    reloadTweakables();
    // One pin serves all four cases. A second pin with id 7 would be ignored, since the first pin
    // of an id answers.
    if (pins.empty()) pin("pos_lak", 7).layout = translation(1, 2, 3);
    const KtVector4 offset{0, 0, 5, 0};
    KtMatrix4 out;
    ASSERT_EQ(overlays().getGlobeNodeMatrix(7, out, c.offset ? &offset : nullptr), 1);
    KtMatrix4 expected = translation(c.expected.x, c.expected.y, c.expected.z);
    const float s = std::stof(c.scale);
    // With an unrotated layout the scale shows up as the diagonal of the upper 3 x 3 block, and
    // the translation set above is already scaled.
    expected.col[0].x = expected.col[1].y = expected.col[2].z = s;
    expectMatrixNear(out, expected);
  }
  // scale 1 with no offset is the layout matrix itself, rotation included
  setNumber("ui.op_globe.surfacePinsScale", "1");
  reloadTweakables();
  // A turned layout makes the rotation count: a result built from the pin's translation alone
  // would pass the cases above but fail here.
  pins.front().layout = quarterTurnAboutY();
  pins.front().layout.col[3] = KtVector4{1, 2, 3, 1};
  KtMatrix4 out;
  ASSERT_EQ(globe()->getPinMatrix(7, out, nullptr), 1);
  expectMatrixNear(out, pins.front().layout);
}

TEST_F(OverlayGlobe, APinTransformFollowsTheGlobesRotation) {
  // A scale other than 1 is needed to tell the order of scale, offset and turn apart in the
  // results below.
  setNumber("ui.op_globe.surfacePinsScale", "2");
  start();
  TestGlobePin& front = pin("pos_tem", 4);
  front.layout = translation(0, 0, 1);
  // the globe's animation turned the pin a quarter about y: world = R x layout
  KtMatrix4::multiply(front.world, quarterTurnAboutY(), front.layout);
  KtMatrix4 out;
  ASSERT_EQ(overlays().getGlobeNodeTransform(4, out, nullptr), 1);
  // R x S x C: the scaled pin (0, 0, 2) carried round to (2, 0, 0)
  KtMatrix4 expected = quarterTurnAboutY();
  // Builds R x S by doubling the three axis columns. The translation column is set separately
  // because it also depends on the pin's position.
  for (int c = 0; c < 3; ++c) expected.col[c].x *= 2, expected.col[c].y *= 2, expected.col[c].z *= 2;
  expected.col[3] = KtVector4{2, 0, 0, 1};
  expectMatrixNear(out, expected);
  const KtVector4 offset{0, 0, 5, 0};
  // With the offset the pin goes from (0, 0, 1) to (0, 0, 6), is scaled to (0, 0, 12) and is then
  // turned to (12, 0, 0).
  ASSERT_EQ(globe()->getPinTransform(4, out, &offset), 1);
  EXPECT_NEAR(out.col[3].x, 12.0f, 1e-5f) << "the offset moves the pin before the scale and the turn";
}

TEST_F(OverlayGlobe, AnUnknownIdAnswersIdentityAndTheFirstPinOfAnIdWins) {
  start();
  pin("pos_des", 3).layout = translation(1, 0, 0);
  pin("pos_out", 3).layout = translation(9, 0, 0);
  pin("pos_wod", 0).layout = translation(5, 0, 0);  // a pin without a globe id keeps 0
  setNumber("ui.op_globe.surfacePinsScale", "1");
  reloadTweakables();
  // Starts from a matrix that is not the identity, so the check fails if an unsuccessful lookup
  // leaves the output untouched.
  KtMatrix4 out = translation(4, 4, 4);
  EXPECT_EQ(overlays().getGlobeNodeMatrix(42, out, nullptr), 0);
  expectMatrixNear(out, KtMatrix4());
  out = translation(4, 4, 4);
  EXPECT_EQ(overlays().getGlobeNodeTransform(42, out, nullptr), 0);
  expectMatrixNear(out, KtMatrix4());
  // Both pins carry id 3, at x = 1 and x = 9, and the scale of 1 keeps those values readable in
  // the result.
  ASSERT_EQ(overlays().getGlobeNodeMatrix(3, out, nullptr), 1);
  EXPECT_FLOAT_EQ(out.col[3].x, 1.0f) << "pos_des comes first in child order";
}

TEST_F(OverlayGlobe, TheExtentIsTheScaledRadiusOfPosDesAndZeroWithoutIt) {
  setNumber("ui.op_globe.surfacePinsScale", "2");
  start();
  {
    // The missing pin must be reported as well as answered with zero. The block ends the capture
    // before the pin is added.
    KtCaptureLog log;
    EXPECT_EQ(overlays().getGlobeExtent(), 0.0f);
    EXPECT_TRUE(log.contains("no pin pos_des")) << log.text();
  }
  // The layout position (3, 4, 0) is 5 from the centre, and the scale of 2 makes the extent 10.
  pin("pos_des", 1).layout = translation(3, 4, 0);
  EXPECT_FLOAT_EQ(overlays().getGlobeExtent(), 10.0f);
}

TEST_F(OverlayGlobe, ARunningKartPlaysItsPassByCueWhenItCrossesTheSoundFrame) {
  setInt("ui.mp_lobby.sound_frame", "30");
  start();
  struct Case {
    float from, to;
    uint32_t played;
  };
  // The cases fit frame 30 lying at 0.5. Going from 0.4 to 0.6 passes it; going from 0.45 to 0.1
  // is a wrap past the end of the loop and passes it too. A step that starts exactly on 0.5 does
  // not sound again, and 0.2 to 0.4 never gets there.
  const Case cases[] = {{0.4f, 0.6f, 1}, {0.45f, 0.1f, 1}, {0.5f, 0.7f, 0}, {0.2f, 0.4f, 0}};
  for (const Case& c : cases) {
    runKart(c.from, c.to);
    EXPECT_EQ(cuesPlayed(307), c.played) << c.from << " to " << c.to;
  }
}

TEST_F(OverlayGlobe, AKartStartsAndStopsItsEngineCuesOnceEach) {
  start();
  const KtColourRgba red{255, 0, 0, 255};
  // Cues 305 and 306 accompany every start and stop checked here, while 287, 285 and 286 depend on
  // the variant.
  overlays().setGlobeKartState(2, 1, 1, 0, 0.0f, red);
  EXPECT_EQ(cuesPlayed(287), 1u) << "variant 0's start";
  EXPECT_EQ(cuesPlayed(305), 1u);
  overlays().setGlobeKartState(2, 1, 1, 0, 0.1f, red);
  EXPECT_EQ(cuesPlayed(287), 1u) << "still running: no second start";
  sound.clearCalls();
  // Hides the kart and switches it from variant 0 to 1 in the same call, so the check shows which
  // variant picks the stop cue.
  overlays().setGlobeKartState(2, 0, 1, 1, 0.2f, red);
  EXPECT_EQ(cuesPlayed(286), 1u) << "hidden: the stop of the new variant";
  EXPECT_EQ(cuesPlayed(306), 1u);
  overlays().setGlobeKartState(2, 0, 1, 1, 0.2f, red);
  EXPECT_EQ(cuesPlayed(286), 1u) << "hidden again: nothing more";
  EXPECT_EQ(cuesPlayed(306), 1u);
  // The kart was already stopped by being hidden, yet showing it without running issues the stop
  // again: the count since the clear goes from 1 to 2.
  overlays().setGlobeKartState(2, 1, 0, 1, 0.2f, red);
  EXPECT_EQ(cuesPlayed(286), 2u) << "shown but no longer running: stopped";
  overlays().setGlobeKartState(2, 1, 1, 1, 0.2f, red);
  EXPECT_EQ(cuesPlayed(285), 1u) << "running again: variant 1's start";
  EXPECT_EQ(cuesPlayed(305), 1u) << "counted since the stop";
  EXPECT_EQ(globe()->getKartState(2).colour.r, 255);
  // Nothing is checked after this call; the test only needs it to return without touching a slot
  // that does not exist.
  overlays().setGlobeKartState(7, 1, 1, 0, 0.0f, red);  // no such slot
}

TEST_F(OverlayGlobe, ActivationShowsTheLookOfTheModeAndTheGlobeParts) {
  start();
  RecordingControl& classic = bind(OverlayPageManager::kGlobe, "classic");
  RecordingControl& fantasy = bind(OverlayPageManager::kGlobe, "fantasy");
  RecordingControl& corona = bind(OverlayPageManager::kGlobe, "corona");
  RecordingControl& road = bind(OverlayPageManager::kGlobe, "road");
  for (int32_t mode : {0, 1}) {
    // The mode is read from the flow manager when the globe is shown, so it has to be set before
    // showGlobe().
    UiFlowManager::instance()->fantasyCups = mode;
    overlays().showGlobe();
    EXPECT_EQ(classic.getShown(), mode == 1 ? 0 : 1) << mode;
    EXPECT_EQ(fantasy.getShown(), mode == 1 ? 1 : 0) << mode;
    EXPECT_EQ(corona.getShown(), 1);
    EXPECT_EQ(corona.overrideName, "Globe.Corona");
    EXPECT_EQ(road.overrideName, "Globe.Road");
    EXPECT_EQ(road.getShown(), 0) << "the road follows its flag";
    overlays().hideGlobe();
    // The controls are checked after an update has run, not directly after the hide call.
    frame(0.1f);
    EXPECT_EQ(classic.getShown(), 0) << "every control hidden when it goes";
    EXPECT_EQ(corona.getShown(), 0);
  }
  // The flow manager is reached through a global instance, so the mode is put back for whatever
  // runs next.
  UiFlowManager::instance()->fantasyCups = 0;
}

TEST_F(OverlayGlobe, EachUpdateHandsTheControlsTheMatricesRoadAndKarts) {
  setNumber("ui.op_globe.coronaScale", "1.5");
  start();
  RecordingControl& road = bind(OverlayPageManager::kGlobe, "road");
  kartControls.emplace_back(&services);
  UiControlGlobeKart& kart = kartControls.back();
  // Control names count from one and slots from zero: "kart2" is driven by slot 1 below.
  ASSERT_EQ(kart.loadProperties(records.make("CGBK", {{"id", 4000u}, {"controlId", KtHash::djb2("kart2")}})), 0);
  kart.setParentLink(&screenOf(OverlayPageManager::kGlobe));
  (void)kart.onLoaded();
  RecordingControl& model = models.emplace_back(&services);
  ASSERT_EQ(model.loadProperties(records.make("CTBS", {{"id", 4001u}, {"controlId", KtHash::djb2("model")}})), 0);
  model.setParentLink(&kart);
  (void)model.onLoaded();
  // The model is loaded after its kart, so the kart has to find it as a child. The visibility,
  // look and colour checks on the model depend on this link.
  ASSERT_EQ(kart.getModel(), &model);

  overlays().showGlobe();
  overlays().setGlobeRoadShown(1);
  *overlays().getGlobeMatrix2() = translation(0, 1, 0);
  // Shown but not running: the animation position must still reach the control.
  overlays().setGlobeKartState(1, 1, 0, 0, 0.75f, KtColourRgba{1, 2, 3, 4});
  frame(0.016f);
  EXPECT_EQ(road.getShown(), 1);
  EXPECT_EQ(kart.getShown(), 1);
  EXPECT_EQ(model.getShown(), 1) << "the kart passes its visibility to its model";
  EXPECT_FLOAT_EQ(kart.getAnimationFrame(), 0.75f);
  EXPECT_EQ(model.overrideName, "DefaultColour");
  // Red is the lowest byte and alpha the highest, so {1, 2, 3, 4} reads as 0x04030201.
  EXPECT_EQ(model.colourWord(), 0x04030201u);
  overlays().setGlobeRoadShown(0);
  frame(0.016f);
  EXPECT_EQ(road.getShown(), 0);
  EXPECT_NE(overlays().getGlobeMatrix0(), nullptr);
  EXPECT_NE(overlays().getGlobeMatrix1(), overlays().getGlobeMatrix0());
}

TEST_F(OverlayGlobe, APinReadsItsGlobeIdAndKeepsZeroForOneNoIntegerHolds) {
  struct Case {
    double id;
    int32_t kept;
  };
  // Converting a double outside the range of int32_t, or a NaN, is undefined in C++, so the pin
  // has to check the value before the cast. Negative ids are in range and are kept.
  const Case cases[] = {{12.0, 12}, {-3.0, -3}, {1e20, 0}, {-1e20, 0}, {std::nan(""), 0}};
  for (const Case& c : cases) {
    KtCaptureLog log;
    KtValuePackageWriter writer;
    const uint32_t root = writer.dict({{"type", writer.text("CGBN")}, {"globeId", writer.value("double", &c.id)}});
    // The package is bound to this buffer by pointer, so the buffer is declared first and outlives
    // both the package and the record read from it.
    std::vector<uint8_t> image = writer.finish(root);
    KtValuePackage package;
    ASSERT_EQ(package.bind(image.data(), uint32_t(image.size())), 0);
    UiControlGlobeNode pinNode(&services);
    // A bad id does not fail the load: the pin still loads and falls back to 0.
    EXPECT_EQ(pinNode.loadProperties(KtUINodeRecord(package.root())), 0);
    EXPECT_EQ(pinNode.getGlobeId(), c.kept) << c.id;
    // Uses a kept id of 0 as the mark of a rejected value, which works only while no case has a
    // valid id of 0. Such a case would need its own expected-log column.
    EXPECT_EQ(log.contains("is no integer id"), c.kept == 0) << c.id;
  }
}
