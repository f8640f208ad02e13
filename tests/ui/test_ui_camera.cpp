// The UI cameras: the record computed from lens, position and orientation, names and their
// records, and the two conversions between screen and world.
#include "ui/kt_ui_camera.h"
#include "kt_test_ui_services.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <string>

namespace {
constexpr float kViewport[4] = {0, 0, 1, 1};

void expectColumn(const KtVector4& c, float x, float y, float z, float w, const char* what) {
  EXPECT_NEAR(c.x, x, 1e-5f) << what;
  EXPECT_NEAR(c.y, y, 1e-5f) << what;
  EXPECT_NEAR(c.z, z, 1e-5f) << what;
  EXPECT_NEAR(c.w, w, 1e-5f) << what;
}

class UICameras : public ::testing::Test {
protected:
  ~UICameras() override {
    // The table has to give its blocks back before the pool is counted; as a member it would
    // otherwise live past this body.
    table.reset();
    EXPECT_TRUE(ktPoolIsEmpty(pool));
  }
  KtUICamera* set(const char* name, KtVector4 position, KtQuaternion orientation, float fovY = 1.0f,
                  float aspect = 1.5f) {
    return table->setCamera(name, kViewport, fovY, aspect, 1.0f, 100.0f, position, orientation);
  }
  KtFailingPool pool{KtMemorySystem::getDefault()};
  // Refusals are armed on the gate, so the pool's counts stay whole.
  KtFailingPool gate{static_cast<KtIAllocPool&>(pool)};
  KtTestUIServices services{&gate};
  std::unique_ptr<KtUICameraTable> table = std::make_unique<KtUICameraTable>(&services);
};
} // namespace

TEST_F(UICameras, WorldAndViewFollowPositionAndTheOrientationAsGiven) {
  KtUICamera* c = set("camera0", {1, 2, 3, 5}, {0, 0, 0, 1});
  ASSERT_NE(c, nullptr);
  expectColumn(c->world.col[0], 1, 0, 0, 0, "x axis");
  expectColumn(c->world.col[1], 0, 1, 0, 0, "y axis");
  expectColumn(c->world.col[2], 0, 0, 1, 0, "z axis");
  expectColumn(c->world.col[3], 1, 2, 3, 1, "position with w 1, whatever w was given");
  expectColumn(c->view.col[3], -1, -2, -3, 1, "the view moves back");
  // Length 2 ({1, 1, 1, 1}): used unnormalised, the columns come out scaled and sheared.
  set("camera0", {0, 0, 0, 1}, {1, 1, 1, 1});
  // The usual rotation formula with x = y = z = w = 1: the diagonal is 1 - 2 * (1 + 1) = -3, and
  // the other terms are 2 * (1 + 1) = 4 or 2 * (1 - 1) = 0. A normalised quaternion would give
  // columns of length 1.
  expectColumn(c->world.col[0], -3, 4, 0, 0, "x axis, unnormalised");
  expectColumn(c->world.col[1], 0, -3, 4, 0, "y axis, unnormalised");
  expectColumn(c->world.col[2], 4, 0, -3, 0, "z axis, unnormalised");
}

TEST_F(UICameras, ProjectionAndTheConversionsBetweenScreenAndWorld) {
  KtUICamera* c = set("camera0", {0, 0, 0, 1}, {0, 0, 0, 1}, 1.5707964f, 1.0f);
  EXPECT_NEAR(c->projection.col[0].x, 1.0f, 1e-6f) << "fovY pi/2 and aspect 1 scale x by 1";
  EXPECT_NEAR(c->projection.col[1].y, 1.0f, 1e-6f);
  KtVector4 origin;
  KtVector4 direction;
  KtUICameraTable::screenPointToRay(*c, 0.5f, 0.5f, origin, direction);
  expectColumn(origin, 0, 0, -1, 1, "the near plane's centre");
  expectColumn(direction, 0, 0, -1, 0, "along -z");
  KtVector4 ndc;
  KtUICameraTable::projectPoint(ndc, *c, 0, 0, -1);
  expectColumn(ndc, 0, 0, 0, 1, "a point on the near plane has depth 0");
  // At distance 100 the view reaches 100 to each side, so x 50 lands at 0.5 and y 100 on the upper
  // edge at 1. The result is already divided by w.
  KtUICameraTable::projectPoint(ndc, *c, 50, 100, -100);
  expectColumn(ndc, 0.5f, 1, 1, 1, "the far plane has depth 1, y upwards");
  // Screen (1, 0) is (1, 1) in projected coordinates. With the near plane at distance 1 and a
  // scale of 1, that is also x 1 and y 1 in the world.
  KtUICameraTable::screenPointToRay(*c, 1.0f, 0.0f, origin, direction);
  expectColumn(origin, 1, 1, -1, 1, "the top right corner: screen y runs downwards");
}

TEST_F(UICameras, OneRecordPerNameCaseSensitiveAndLongNamesHashedWhole) {
  KtUICamera* first = set("camera0", {}, {});
  // A second call with a known name returns the same record, so pointers taken earlier see the new
  // position.
  EXPECT_EQ(set("camera0", {4, 0, 0, 1}, {}), first) << "recomputed in place";
  EXPECT_EQ(table->findCamera("camera0"), first);
  EXPECT_EQ(table->findCamera("Camera0"), nullptr);
  EXPECT_NE(set("Camera0", {}, {}), first);
  const std::string a(200, 'a');
  const std::string b = std::string(199, 'a') + "b";
  KtUICamera* longA = set(a.c_str(), {}, {});
  KtUICamera* longB = set(b.c_str(), {}, {});
  EXPECT_NE(longA, longB) << "names that differ after 127 characters are two cameras";
  // The record stores the first 127 characters, but the lookup goes by the whole name: a and b
  // store the same 127 letters and stay apart, and the stored name alone finds nothing.
  EXPECT_EQ(std::string(longA->name), a.substr(0, 127));
  EXPECT_EQ(table->findCamera(a.c_str()), longA);
  EXPECT_EQ(table->findCamera(a.substr(0, 127).c_str()), nullptr);
  EXPECT_EQ(table->count(), 4u);
}

TEST_F(UICameras, ACameraWithoutRoomIsNotMade) {
  // Refuses the next allocation. setCamera must answer null and leave no half-made record for
  // findCamera to return.
  gate.failAt(0);
  EXPECT_EQ(set("camera0", {}, {}), nullptr);
  EXPECT_EQ(table->findCamera("camera0"), nullptr);
}
