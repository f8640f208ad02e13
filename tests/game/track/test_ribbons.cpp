// Ribbons: templates from game values and their bad-input rules, the point ring and its upload
// ranges, strip and tube vertices, the drawn vertex range while growing and shrinking, the
// orientation, and the update-side component reaching its render-side instance.
#include "effects_fixture.h"
#include "rendering_game_values.h"

#include "gamevalues/game_value.h"
#include "track/effects/ribbon_effect.h"
#include "track/effects/ribbon_manager.h"
#include "track/effects/ribbon_template.h"

#include <cmath>

namespace track_test {
namespace {

constexpr float kPi = 3.14159265358979f;

class Ribbons : public EffectsFixture {
protected:
  // Writes the fields these tests share for one template and returns the prefix of its field
  // names, so that a test can add fields or write one again: StripVerticesFollowTheTemplate
  // replaces the width_scale of 1 with 2. It has to run before start(), which publishes what was
  // written.
  std::string ribbon(int slot, const char* name, int n, int d) {
    const std::string p = values.instance(RibbonTemplate::kCollection, RibbonTemplate::kType, slot, name);
    values.integer(p + "cp_count", n);
    values.integer(p + "ex_detail", d);
    values.set(p + "mat_name", GameValueCode::kString, "ribbon_plain");
    values.number(p + "width_scale", 1.0f);
    values.number(p + "u_scale", 1.0f);
    values.number(p + "v_scale", 1.0f);
    return p;
  }
  // Runs one update after handing over the database, so the manager has seen the values before a
  // test asks for an instance. The step of 0.1 seconds is part of the expected numbers: a move of
  // 1 unit in one frame is 10 units a second.
  void start() {
    database = values.publish();
    manager.setDatabase(database.get());
    manager.setEnabled(true);
    manager.setTimeStep(0.1);
    manager.update();
  }
  // One frame of the emitter at (x, 0, 0).
  void frame(RibbonInstance* r, float x) {
    KtMatrix4 world;
    // Sets the translation alone; the other columns keep the identity, which the orientation test
    // relies on for the emitter's up and X axis.
    world.col[3] = {x, 0.0f, 0.0f, 1.0f};
    r->setTransform(world);
    // This advances every instance of the manager, not just r, so in a test with two ribbons a
    // frame of one also updates the other.
    manager.update();
  }
  // A tweak changes the value in place, as the live editor does.
  void tweak(const std::string& name, float v) {
    GameValue* value = database->lookup(name.c_str())->value;
    ASSERT_NE(value, nullptr) << name;
    // The cast is unchecked, so name has to belong to a float value. Nothing tells the manager
    // about the write.
    static_cast<GameValueFloat*>(value)->value = v;
  }

  RenderingGameValues values;
  // The manager is given a plain pointer to this database. Members are destroyed in reverse order,
  // so the manager, declared after it, goes first; keep that order.
  std::unique_ptr<GameValueDatabase> database;
  RibbonManager manager{&pool};
};

TEST_F(Ribbons, AStripGrowsFromTheNewestEndAndShrinksAwayAfterStop) {
  ribbon(0, "boost_trail", 8, 4);
  start();
  RibbonInstance* r = manager.createInstance("BOOST_TRAIL");
  ASSERT_NE(r, nullptr) << "names match ignoring case";
  // Two vertices for each of 4 steps in each of 8 points: 2 x 8 x 4 = 64. The longest range that
  // can be drawn is 2 shorter, 62.
  EXPECT_EQ(r->vertices().count(), 64u);
  EXPECT_EQ(r->getMaxVertexCount(), 62u);
  RibbonDrawCall call;
  frame(r, 0.0f);
  EXPECT_FALSE(r->getDrawCall(call)) << "idle until started";
  r->start();
  for (int i = 0; i < 3; ++i) frame(r, static_cast<float>(i));
  ASSERT_TRUE(r->getDrawCall(call));
  // Three points draw 2 x 3 x 4 - 2 = 22 vertices. The range starts at 2 x 4 x (8 - 3) = 40 and
  // ends at 62, the maximum count, so growth moves the start back and leaves the end in place.
  EXPECT_EQ(call.vertexCount, 22u);
  EXPECT_EQ(call.firstVertex, 40u);
  EXPECT_EQ(call.uvScroll[2], 2.0f) << "the newest point's index";
  // Nine more points make twelve laid in all, four more than the ring holds.
  for (int i = 3; i < 12; ++i) frame(r, static_cast<float>(i));
  EXPECT_EQ(r->history().count(), 8u) << "keeps its last N points";
  r->stop();
  // Once stopped, the ribbon loses one point per update and gains none, although frame() still
  // sets a transform: 8 - 6 = 2, the fewest points that draw.
  for (int i = 0; i < 6; ++i) frame(r, 0.0f);
  EXPECT_TRUE(r->getDrawCall(call)) << "two points left after six updates";
  frame(r, 0.0f);
  EXPECT_FALSE(r->getDrawCall(call)) << "one point after seven: nothing drawn";
  frame(r, 0.0f);
  EXPECT_EQ(r->history().count(), 0u);
}

TEST_F(Ribbons, StripVerticesFollowTheTemplate) {
  const std::string p = ribbon(0, "plain", 2, 2);
  values.number(p + "width_offset", 0.25f);
  values.number(p + "width_scale", 2.0f);
  values.number(p + "u_scale", 3.0f);
  values.number(p + "v_scale", 0.5f);
  start();
  RibbonInstance* r = manager.createInstance("plain");
  ASSERT_NE(r, nullptr);
  const KtVector<RibbonVertex>& v = r->vertices();
  ASSERT_EQ(v.count(), 8u);
  // (i, j) = (0, 1): t = 0.25, pointCoord 1.5; no curves: width and alpha 1
  EXPECT_FLOAT_EQ(v[2].pointCoord, 1.5f);
  // The two edges are at +2 and -2 from width_scale, and width_offset adds 0.25 to both: 2.25 and
  // -1.75. The offset therefore shifts the strip sideways and does not widen it.
  EXPECT_FLOAT_EQ(v[2].side, 2.25f);
  EXPECT_FLOAT_EQ(v[3].side, -1.75f);
  // u is t times u_scale, 0.25 x 3 = 0.75. v runs across the strip instead: 0 on the first edge
  // and v_scale, 0.5, on the second.
  EXPECT_FLOAT_EQ(v[2].u, 0.75f);
  EXPECT_FLOAT_EQ(v[2].v, 0.0f);
  EXPECT_FLOAT_EQ(v[3].v, 0.5f);
  EXPECT_FLOAT_EQ(v[2].angle, 1.0f);
  EXPECT_FLOAT_EQ(v[2].alpha, 1.0f);
}

TEST_F(Ribbons, TubeVerticesPairANearAndAFarRing) {
  const std::string p = ribbon(0, "tube", 3, 1);
  values.set(p + "cy_vol", GameValueCode::kBool, "true");
  values.integer(p + "cy_detail", 2);
  // The fraction is dropped before use: 2.7 counts as 2 whole turns in the u values below.
  values.number(p + "cy_rot", 2.7f);
  values.number(p + "width_scale", 0.5f);
  values.number(p + "width_offset", 0.1f);
  // A rising alpha gives the rings different values; without a curve alpha is 1 everywhere and the
  // two alpha checks at the end could not tell the rings apart.
  values.set(p + "alpha", GameValueCode::kCurve, "0, 0, 1, 1");
  start();
  RibbonInstance* r = manager.createInstance("tube");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->getMaxVertexCount(), 2u * 3u * 2u - 2u);
  const KtVector<RibbonVertex>& v = r->vertices();
  ASSERT_EQ(v.count(), 8u) << "(N - 1) x C pairs";
  struct Row {
    // Index into the vertices. The pair for ring k and corner c starts at 2 x (k x C + c) with its
    // near vertex, and the far one follows: k 1, c 1 with C = 2 gives 6 and 7.
    uint32_t at;
    float angle, coord, side, u, vv;
  };
  // Every side is width_scale + width_offset = 0.5 + 0.1 = 0.6, since a tube has a radius and no
  // second edge. The angle is c / C of a full turn, so corner 1 of 2 lies at pi.
  const Row rows[] = {
      {0, 0.0f, 2.0f, 0.6f, 0.0f, 0.0f},           // k 0, c 0, near
      {1, 0.0f, 1.0f, 0.6f, 1.0f, 1.0f / 3.0f},    // far: u + floor(cy_rot) / C
      {2, kPi, 2.0f, 0.6f, 1.0f, 0.0f},            // c 1: u = (k + c) floor(cy_rot) / C
      {6, kPi, 1.0f, 0.6f, 2.0f + 2.0f, 1.0f / 3.0f},  // k 1: u = k floor(cy_rot) + (k + c) floor(cy_rot) / C
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.at);
    EXPECT_NEAR(v[row.at].angle, row.angle, 1e-5f);
    EXPECT_FLOAT_EQ(v[row.at].pointCoord, row.coord);
    EXPECT_NEAR(v[row.at].side, row.side, 1e-5f);
    EXPECT_NEAR(v[row.at].u, row.u, 1e-5f);
    EXPECT_NEAR(v[row.at].v, row.vv, 1e-5f);
  }
  EXPECT_NEAR(v[7].v, 1.0f / 3.0f + 1.0f / 3.0f, 1e-5f);
  EXPECT_FLOAT_EQ(v[7].alpha, v[6].alpha) << "the last far ring repeats the near ring's alpha";
  EXPECT_LT(v[0].alpha, v[1].alpha) << "the other far rings take their own";
}

TEST_F(Ribbons, TheRingUploadsAsOneOrTwoRangesOldestFirst) {
  RibbonPointHistory ring(&pool);
  ASSERT_EQ(ring.reset(4), 0);
  for (int i = 0; i < 3; ++i) ring.addPoint(RibbonPoint{0, 0, 0, static_cast<float>(i), {}, 1.0f});
  ring.computeRanges();
  // A point takes 32 bytes, so three points fill 96 in one piece and leave the second range empty.
  EXPECT_EQ(ring.first().bytes, 96u);
  EXPECT_EQ(ring.second().bytes, 0u);
  // Six points have now gone into four slots. Points 4 and 5 overwrote slots 0 and 1, so the
  // oldest, 2, sits in slot 2 and the upload needs two ranges of two points. The ranges are
  // computed again because the additions moved both ends.
  for (int i = 3; i < 6; ++i) ring.addPoint(RibbonPoint{0, 0, 0, static_cast<float>(i), {}, 1.0f});
  ring.computeRanges();
  ASSERT_EQ(ring.count(), 4u);
  EXPECT_EQ(ring.first().start[0].sequence, 2.0f) << "from the oldest to the end of storage";
  EXPECT_EQ(ring.first().bytes, 64u);
  EXPECT_EQ(ring.second().start[0].sequence, 4.0f) << "then from the start of storage to the newest";
  EXPECT_EQ(ring.second().bytes, 64u);
  EXPECT_FLOAT_EQ(ring.totalLength(), 4.0f) << "dropped points take their lengths with them";
}

TEST_F(Ribbons, TemplatesThatWouldBuildNothingMakeNoInstance) {
  struct Case {
    const char* name;
    int n, d;
    bool tube;
    int c;
    const char* logged;
  };
  const Case cases[] = {
      {"one_point", 1, 4, false, 0, "cp_count 1 is below 2"},
      {"no_detail", 8, 0, false, 0, "ex_detail 0 is below 1"},
      {"flat_tube", 8, 4, true, 0, "cy_detail 0 is below 1"},
  };
  int slot = 0;
  for (const Case& c : cases) {
    const std::string p = ribbon(slot++, c.name, c.n, c.d);
    if (c.tube) values.set(p + "cy_vol", GameValueCode::kBool, "true");
    // The strip cases carry a cy_detail of 0 too, yet each is expected to log its own field: the
    // value counts against a template only when cy_vol makes it a tube.
    values.integer(p + "cy_detail", c.c);
  }
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(manager.createInstance(c.name), nullptr);
    EXPECT_TRUE(log.contains(c.logged));
  }
  EXPECT_EQ(manager.createInstance("no_such_ribbon"), nullptr);
  EXPECT_EQ(manager.getInstanceCount(), 0u);
}

TEST_F(Ribbons, CameraAxisLettersAreCaseSensitive) {
  const struct {
    const char* axis;
    // X, Y and Z give 1, 2 and 3, and "Yes" shows that text after the letter does not matter.
    // Lower-case d and the unknown q both fall back to 0 rather than failing.
    int32_t mode;
  } cases[] = {{"", 0}, {"X", 1}, {"Yes", 2}, {"Z", 3}, {"D", 4}, {"d", 0}, {"q", 0}};
  int slot = 0;
  // The slot is also the number in the ribbon's name, which lets the loop below match r0, r1 and
  // so on to cases[i]. The comma raises it only after the whole call has used it.
  for (const auto& c : cases) values.set(ribbon(slot, ("r" + std::to_string(slot)).c_str(), 4, 1) + "cam_axis",
                                         GameValueCode::kString, c.axis), ++slot;
  start();
  for (int i = 0; i < slot; ++i) {
    RibbonInstance* r = manager.createInstance(("r" + std::to_string(i)).c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getCameraAxisMode(), cases[i].mode) << "\"" << cases[i].axis << "\"";
  }
}

TEST_F(Ribbons, AChangedWidthScaleRebuildsAtTheNextUpdate) {
  const std::string p = ribbon(0, "w", 4, 1);
  start();
  RibbonInstance* r = manager.createInstance("w");
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->vertices()[0].side, 1.0f);
  tweak(p + "width_scale", 3.0f);
  // The update has to find the changed number by itself and rebuild the vertices of the existing
  // instance; r stays valid across the rebuild.
  manager.update();
  EXPECT_FLOAT_EQ(r->vertices()[0].side, 3.0f);
  EXPECT_FALSE(manager.getTemplateCount() == 0);
}

TEST_F(Ribbons, OrientationTurnsAboutTheMotionOrTheChosenAxis) {
  values.number(ribbon(0, "dir", 4, 1) + "orientation", 90.0f);
  const std::string y = ribbon(1, "yaxis", 4, 1);
  values.number(y + "orientation", 90.0f);
  values.set(y + "cam_axis", GameValueCode::kString, "X");
  start();
  RibbonInstance* dir = manager.createInstance("dir");
  RibbonInstance* axis = manager.createInstance("yaxis");
  dir->start();
  axis->start();
  // The first frame fixes where the motion begins; the second gives it a direction. Up is (0, 1,
  // 0), and a quarter turn about +x takes it to (0, 0, 1).
  frame(dir, 0.0f);
  frame(dir, 1.0f);  // along +x: the emitter's up turned 90 degrees about x
  EXPECT_NEAR(dir->getOrientation().y, 0.0f, 1e-5f);
  EXPECT_NEAR(dir->getOrientation().z, 1.0f, 1e-5f);
  // This ribbon never gets a transform of its own. The updates made for the other one advance it,
  // and its identity matrix supplies the X axis.
  EXPECT_NEAR(axis->getOrientation().z, 1.0f, 1e-5f) << "world up about the emitter's X axis";
  const RibbonPoint* newest = dir->history().newest();
  ASSERT_NE(newest, nullptr);
  EXPECT_NEAR(newest->orientation[2], 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(newest->length, 1.0f);
}

TEST_F(Ribbons, AlphaBySpeedNeverDividesZeroByZero) {
  const std::string a = ribbon(0, "still", 4, 1);
  values.set(a + "alpha_mod_en", GameValueCode::kBool, "true");
  const std::string b = ribbon(1, "fading", 4, 1);
  values.set(b + "alpha_mod_en", GameValueCode::kBool, "true");
  values.number(b + "alpha_mod", 20.0f);
  start();
  RibbonInstance* still = manager.createInstance("still");
  RibbonInstance* fading = manager.createInstance("fading");
  still->start();
  fading->start();
  frame(still, 0.0f);
  frame(still, 0.0f);
  EXPECT_EQ(still->getUvScroll()[3], 1.0f) << "alpha_mod 0 at rest: shown, not NaN";
  // Puts the emitter at a known place, so that the next frame is a move of exactly 1 unit: 1 / 0.1
  // = 10 units a second, and 10 / 20 = 0.5.
  frame(fading, 0.0f);
  frame(fading, 1.0f);  // 10 units a second against 20
  EXPECT_NEAR(fading->getUvScroll()[3], 0.5f, 1e-5f);
}

TEST_F(Ribbons, TheComponentsEffectDrivesItsRenderSideInstance) {
  ribbon(0, "trail", 4, 1);
  start();
  ASSERT_EQ(manager.attach(renderer), 0);
  {
    RibbonEffect effect(*renderer.channel(), "Trail");
    RibbonEffect unknown(*renderer.channel(), "nothing");
    // The effects only queue commands on the channel. The instance appears when the commands are
    // processed, which is why the count is checked after this call.
    renderer.processCommands();
    ASSERT_EQ(manager.getInstanceCount(), 1u) << "an unknown name makes no instance";
    RibbonInstance* r = manager.getInstance(0);
    effect.start();
    unknown.start();  // does nothing
    KtMatrix4 world;
    world.col[3] = {2.0f, 3.0f, 4.0f, 1.0f};
    effect.setTransform(world);
    // Carries over both the start and the transform; the update that follows then lays the first
    // point at the new position.
    renderer.processCommands();
    manager.update();
    ASSERT_EQ(r->history().count(), 1u);
    EXPECT_EQ(r->history().newest()->y, 3.0f);
    effect.stop();
    renderer.processCommands();
    EXPECT_FALSE(r->isActive());
  }
  // Leaving the scope destroyed both effects, but the removal is a queued command as well, so it
  // takes one more round of processing. The effect that never had an instance must not disturb
  // this.
  renderer.processCommands();
  EXPECT_EQ(manager.getInstanceCount(), 0u) << "destroy went with the effect";
  manager.detach();
}

} // namespace
} // namespace track_test

namespace track_test {
namespace {

TEST_F(Ribbons, TheTestRibbonCirclesWhileItsTweakablesSaySo) {
  ribbon(0, "circle", 8, 1);
  values.set("ribbons.test_inst", GameValueCode::kString, "CIRCLE");
  values.set("ribbons.tst_bt_start", GameValueCode::kBool, "false");
  values.set("ribbons.tst_bt_stop", GameValueCode::kBool, "false");
  values.number("ribbons.tst_radius", 2.0f);
  values.number("ribbons.tst_height", 3.0f);
  values.number("ribbons.tst_speed", 10.0f);
  start();
  EXPECT_EQ(manager.getTestInstance(), nullptr);
  // Writes into the published database in place, as tweak() does for floats. The manager sees the
  // press at its next update and clears it.
  auto press = [&](const char* name) { static_cast<GameValueBool*>(database->lookup(name)->value)->value = 1; };
  press("ribbons.tst_bt_start");
  manager.update();
  RibbonInstance* test = manager.getTestInstance();
  ASSERT_NE(test, nullptr);
  EXPECT_TRUE(test->isActive());
  manager.update();
  const RibbonPoint* newest = test->history().newest();
  ASSERT_NE(newest, nullptr);
  EXPECT_NEAR(newest->y, 3.0f, 1e-5f);
  // The check uses the distance from the centre, not the angle, so it holds wherever tst_speed has
  // taken the ribbon by now.
  EXPECT_NEAR(std::sqrt(newest->x * newest->x + newest->z * newest->z), 2.0f, 1e-4f) << "on the circle";
  EXPECT_FALSE(GameValueBool::read(database->lookup("ribbons.tst_bt_start")->value)) << "reset once seen";
  press("ribbons.tst_bt_stop");
  manager.update();
  // The stop button removes the test ribbon at once, without the point-by-point shrinking that
  // stop() gives.
  EXPECT_EQ(manager.getTestInstance(), nullptr);
  EXPECT_EQ(manager.getInstanceCount(), 0u);
}

} // namespace
} // namespace track_test
