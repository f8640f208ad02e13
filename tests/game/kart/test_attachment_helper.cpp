// The attachment helper's named points: found ignoring case, attach and detach at them through
// the attachment hierarchy, and its faults (a full table, an index out of range, a second detach).
#include "camera_audio/attachments/attachment_helper.h"

#include "base/core/memory/kt_memory_system.h"
#include "world/kt_world_object_component.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// A helper with two points on a kart is taken through lookup, attach and detach, and a second one
// without hierarchy or kart shows what is refused. addPoint returns 0 on success and numbers
// points in the order they are added, so the index found by name also serves getPointOffset and
// attachToPoint.
TEST(KartAttachmentPoints, PointsAreFoundIgnoringCaseAndObjectsAttachAtThem) {
  KtAttachmentHierarchy hierarchy(&KtMemorySystem::getDefault());
  KtWorldObjectComponent kart, battery;
  KartAttachmentPoints helper(&hierarchy, &kart);
  KtMatrix4 offset;
  offset.col[3] = KtVector4{0.0f, 1.2f, -0.4f, 1.0f};
  ASSERT_EQ(helper.addPoint("exhaust", KtMatrix4()), 0);
  ASSERT_EQ(helper.addPoint("Battery_Point", offset), 0);
  EXPECT_EQ(helper.findPointIndex("battery_point"), 1);
  EXPECT_EQ(helper.findPointIndex("BATTERY_POINT"), 1);
  EXPECT_EQ(helper.findPointIndex("roof"), -1);
  EXPECT_FLOAT_EQ(helper.getPointOffset(1)->col[3].y, 1.2f);
  EXPECT_EQ(helper.getPointOffset(2), nullptr);
  struct Case {
    int32_t index;
    KtErrorCode code;
  };
  // Two points make 0 and 1 the valid indices, so -1 and 2 lie just outside each end.
  for (const Case& c : {Case{-1, KtErr::kNotFound}, Case{2, KtErr::kNotFound}}) EXPECT_EQ(helper.attachToPoint(c.index, &battery), c.code);
  EXPECT_EQ(helper.attachToPointByName("roof", &battery), KtErr::kNotFound);
  ASSERT_EQ(helper.attachToPointByName("battery_POINT", &battery), 0);
  EXPECT_EQ(helper.detachObject(&battery), 0);
  EXPECT_EQ(helper.detachObject(&battery), 1);  // no longer attached
  // The hierarchy is emptied while kart and battery still exist; both are declared after it and so
  // are destroyed before it.
  hierarchy.detachAll();
}

TEST(KartAttachmentPoints, AFullTableAndAnEmptyNameAreRefused) {
  KartAttachmentPoints helper(nullptr, nullptr);
  for (uint32_t i = 0; i < KartAttachmentPoints::kMaxPoints; ++i) ASSERT_EQ(helper.addPoint(("p" + std::to_string(i)).c_str(), KtMatrix4()), 0);
  EXPECT_EQ(helper.addPoint("one_more", KtMatrix4()), KtErr::kNoMemory);
  // The table is already full, yet the answer is kInvalid and not kNoMemory: the name is judged
  // before the room left.
  EXPECT_EQ(helper.addPoint("", KtMatrix4()), KtErr::kInvalid);
  KtWorldObjectComponent object;
  EXPECT_EQ(helper.attachToPoint(0, &object), KtErr::kMissingObject);  // no hierarchy
}
} // namespace
