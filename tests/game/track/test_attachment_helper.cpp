// The attachment helper over an object's attachment component: its points found ignoring case
// with their offsets, objects attached and detached at them, and its faults (an index out of
// range, an unknown name, a second detach, no hierarchy, an owner without points).
#include "effects_fixture.h"

#include "track/effects/attachment_helper.h"

namespace track_test {
namespace {

using AttachmentHelpers = EffectsFixture;

TEST_F(AttachmentHelpers, PointsAreFoundIgnoringCaseAndObjectsAttachAtThem) {
  KtWorldObjectHandle kart = spawnOwner({"exhaust", "Battery_Point"});
  KtWorldObjectHandle battery = spawnOwner({});
  AttachmentHelper helper(&hierarchy, kart);
  EXPECT_EQ(helper.getPointCount(), 2u);
  EXPECT_EQ(helper.findPointIndex("battery_point"), 1);
  EXPECT_EQ(helper.findPointIndex("BATTERY_POINT"), 1);
  EXPECT_EQ(helper.findPointIndex("roof"), -1);
  ASSERT_NE(helper.getPointOffset(1), nullptr);
  EXPECT_FLOAT_EQ(helper.getPointOffset(1)->col[3].x, 2.0f);
  struct Case {
    int32_t index;
    KtErrorCode code;
  };
  for (const Case& c : {Case{-1, KtErr::kNotFound}, Case{2, KtErr::kNotFound}}) {
    EXPECT_EQ(helper.getPointOffset(c.index), nullptr) << c.index;
    EXPECT_EQ(helper.attachToPoint(c.index, battery), c.code) << c.index;
  }
  EXPECT_EQ(helper.attachToPointByName("roof", battery), KtErr::kNotFound);
  ASSERT_EQ(helper.attachToPointByName("battery_POINT", battery), 0);
  EXPECT_EQ(parentOf(battery), kart->root);
  EXPECT_EQ(helper.detachObject(battery), 0);
  EXPECT_EQ(parentOf(battery), nullptr);
  EXPECT_EQ(helper.detachObject(battery), 1) << "no longer attached";
}

TEST_F(AttachmentHelpers, WithoutAHierarchyPointsAreReadButNothingAttaches) {
  KtWorldObjectHandle kart = spawnOwner({"battery_point"});
  KtWorldObjectHandle battery = spawnOwner({});
  AttachmentHelper helper(nullptr, kart);
  EXPECT_EQ(helper.findPointIndex("battery_point"), 0);
  EXPECT_NE(helper.getPointOffset(0), nullptr);
  EXPECT_EQ(helper.attachToPoint(0, battery), KtErr::kMissingObject);
  EXPECT_EQ(helper.detachObject(battery), 1);
  AttachmentHelper nobody(&hierarchy, static_cast<KtGameComponentHierarchy*>(nullptr));
  EXPECT_EQ(nobody.getPointCount(), 0u);
  EXPECT_EQ(nobody.findPointIndex("battery_point"), -1);
  EXPECT_EQ(nobody.getPointOffset(0), nullptr);
}

} // namespace
} // namespace track_test
