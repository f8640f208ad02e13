// The grid camera's sweep around a kart at the start of a race.
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_logic_start_race.h"
#include "../camera_audio/camera_test_values.h"
#include "kart/kart.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CameraLogicStartRace, SweepsItsDistanceOnTimeAndEndsAtMaxTime) {
  CameraTestValues values;
  values.setFloat("start_modes.grid.camera.distance", 4.0f);
  values.setFloat("start_modes.grid.camera.finalDistance", 8.0f);
  values.setFloat("start_modes.grid.camera.distanceChangeStartTime", 1.0f);
  values.setFloat("start_modes.grid.camera.maxTime", 3.0f);
  values.setFloat("start_modes.grid.camera.height", 1.0f);
  values.setFloat("start_modes.grid.camera.finalHeight", 3.0f);
  values.setFloat("start_modes.grid.camera.startRotation", 0.0f);
  values.setFloat("start_modes.grid.camera.endRotation", 90.0f);
  const GameValueDatabase* db = values.publish();
  CameraLogicStartRace grid;
  grid.loadTweakables(db, 55.0f);
  struct Case {
    float t, distance, height, angleDegrees;
  } cases[] = {{0.0f, 4.0f, 1.0f, 0.0f}, {1.0f, 4.0f, 5.0f / 3.0f, 30.0f}, {2.0f, 6.0f, 7.0f / 3.0f, 60.0f},
               {3.0f, 8.0f, 3.0f, 90.0f}};
  const KtMatrix4 atOrigin;  // facing +Z
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    grid.computePose(c.t, atOrigin);
    const KtVector4 p = grid.transform.col[3];
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), c.distance, 1e-4f);
    EXPECT_NEAR(p.y, c.height, 1e-4f);
    EXPECT_NEAR(std::atan2(p.x, p.z) * 180.0f / 3.14159265f, c.angleDegrees, 1e-2f);
    EXPECT_EQ(grid.fieldOfView, 55.0f);
    // it looks at the kart: its -Z points from the eye toward the aim point
    const float l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    const KtVector4 z = grid.transform.col[2];
    EXPECT_NEAR((z.x * p.x + z.y * p.y + z.z * p.z) / l, 1.0f, 1e-4f) << "its +Z points back from the kart";
  }
  // without a kart it neither moves nor ends
  CameraChaseComponent component;
  component.setUp(nullptr, 2);
  component.pushLogic(&grid, 0.0f, 0.5f);
  const KtVector4 before = grid.transform.col[3];
  EXPECT_TRUE(grid.update(5.0f));
  EXPECT_EQ(grid.transform.col[3].x, before.x);
  EXPECT_EQ(grid.sweepTime, 0.0f);
  // with a kart: it sweeps, and a long step clamps to maxTime and ends the logic
  Kart kart(nullptr);  // no body: it stands at the origin
  component.setTarget(&kart);
  EXPECT_TRUE(grid.update(1.5f));
  EXPECT_NEAR(grid.transform.col[3].x, 5.0f * std::sin(45.0f * 3.14159265f / 180.0f), 1e-3f);
  EXPECT_FALSE(grid.update(2.0f));
  EXPECT_EQ(grid.sweepTime, 3.0f);
  component.step(0.25f, 1);
  EXPECT_EQ(component.getSlot(1).targetWeight, 0.0f);
  component.step(0.25f, 1);
  EXPECT_EQ(component.getLogic(1), nullptr) << "blended out over its blend time, then gone";
  EXPECT_EQ(grid.owner, nullptr);
}
