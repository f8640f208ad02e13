// The distance effect: the curve vector from a named "distance_effect" instance, short lists
// and unknown names left alone with one log line.
#include "rendering_game_values.h"
#include "support/kt_capture_log.h"
#include "track/effects/distance_effect_component.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(DistanceEffect, InstancesGiveScalesStartAndRangeOrLeaveTheModelAlone) {
  track_test::RenderingGameValues values;
  const struct {
    const char* name;
    const char* dist;
    const char* scale;
  } instances[] = {{"Rocket", "10,50", "1,0.25"}, {"Short", "10", "1,2"}, {"NoScale", "5,6", ""}};
  int slot = 0;
  for (const auto& i : instances) {
    const std::string prefix = values.instance("weapon_distance_vfx", "distance_effect", slot++, i.name);
    values.set(prefix + "distfactors", GameValueCode::kFloatList, i.dist);
    // An empty scale text leaves the field out of the instance altogether, so "NoScale" stands for
    // a missing list and not for an empty one.
    if (i.scale[0] != 0) values.set(prefix + "scalefactors", GameValueCode::kFloatList, i.scale);
  }
  std::unique_ptr<GameValueDatabase> db = values.publish();
  const struct {
    const char* name;
    bool bound;
    bool ok;
    // Holds the two scales, then the start and the range: distances "10,50" give a start of 10 and
    // a range of 50 - 10 = 40.
    KtVector4 expected;
  } cases[] = {{"Rocket", true, true, {1.0f, 0.25f, 10.0f, 40.0f}},
               {"Short", true, false, {}},
               {"NoScale", true, false, {}},
               {"Missing", false, false, {}}};
  for (const auto& c : cases) {
    KtCaptureLog log;
    DistanceEffectComponent component;
    component.bindEntry(c.name);
    // "Short" and "NoScale" still bind, since their distance list exists; they fail later, in
    // curveParameters.
    EXPECT_EQ(component.distFactors != nullptr, c.bound) << c.name;
    KtVector4 v;
    EXPECT_EQ(component.curveParameters(v), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(v.x, c.expected.x);
      EXPECT_EQ(v.y, c.expected.y);
      EXPECT_EQ(v.z, c.expected.z);
      EXPECT_EQ(v.w, c.expected.w);
    }
    (void)component.curveParameters(v);
    // After two curveParameters calls this is one more chance for a bad entry to log, so the count
    // of one below also proves that the complaint is not repeated.
    component.update();  // no model: nothing to set
    EXPECT_EQ(log.lines().size(), c.ok ? 0u : 1u) << c.name << ": one line per component";
  }
}

} // namespace
