// Control bindings: raw, smoothed and ranged curves, immediate writes, and bone descendant lists.
#include "ui/utils/anim_control_binding.h"
#include "ui/utils/utils_bones.h"

#include "base/core/memory/kt_memory_system.h"
#include "render/skinning/kt_skeleton_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Without a network the binding still keeps its curve: what would be written is getOutput.
TEST(AnimControlBinding, CurvesSmoothTowardTheTargetAndMapThroughTheirRanges) {
  // The flag is a float so that a row can be written as one run of numbers; the loop turns it into
  // a bool with != 0.
  struct Case {
    const char* what;
    bool enabled;
    float smoothing, minIn, maxIn, minOut, maxOut, target, dt, immediate;
    float current, output;
  };
  // The curve starts at 0. The smoothed row moves 0.1 x 2 = 0.2 of the way to 1, giving 0.2. The
  // ranged row moves 0.1 x 10 = 1, the whole way to 4; current keeps that 4, and only the output
  // is clamped, to 20, because 4 lies past the input end 2.
  const Case cases[] = {
      {"raw: the target goes out as it is", false, 1, 0, 1, 0, 1, 5.0f, 0.1f, 0, 5.0f, 5.0f},
      {"smoothed: dt x smoothing of the way", true, 2, 0, 1, 0, 1, 1.0f, 0.1f, 0, 0.2f, 0.2f},
      {"ranged: mapped and clamped", true, 10, 0, 2, 10, 20, 4.0f, 0.1f, 0, 4.0f, 20.0f},
      {"zero time step keeps the value", true, 1, 0, 1, 0, 1, 1.0f, 0.0f, 0, 0.0f, 0.0f},
      {"immediate leaves the curve", true, 1, 0, 1, 0, 1, 1.0f, 0.1f, 1, 0.0f, 0.0f},
      {"an empty input range reads its lower end", true, 10, 1, 1, 3, 7, 4.0f, 0.1f, 0, 4.0f, 3.0f},
  };
  for (const Case& c : cases) {
    AnimControlBinding b;
    b.bind(nullptr, "speed", c.enabled);
    EXPECT_EQ(b.id, AnimControlBinding::kNone) << c.what;
    b.curve.smoothing = c.smoothing;
    b.curve.minInput = c.minIn;
    b.curve.maxInput = c.maxIn;
    b.curve.minOutput = c.minOut;
    b.curve.maxOutput = c.maxOut;
    b.setValue(c.target, c.dt, c.immediate != 0);
    EXPECT_FLOAT_EQ(b.curve.current, c.current) << c.what;
    EXPECT_FLOAT_EQ(b.curve.getOutput(), c.output) << c.what;
  }
}

TEST(BoneDescendants, ListsHoldEveryDescendantOnceAndARebuildStartsAfresh) {
  const char* names[] = {"root", "a", "b", "a1", "a1x", "b1"};
  // Each entry is the index of the parent bone, -1 for the root: a1x (4) hangs under a1 (3), which
  // hangs under a (1), so a's list must reach two levels down.
  const int16_t parents[] = {-1, 0, 0, 1, 3, 2};
  KtSkeletonInstance skeleton(&KtMemorySystem::getDefault());
  ASSERT_EQ(skeleton.initialise(KtSkeletonDefinition{6, names, parents, nullptr}), 0);
  Utils::BoneDescendants lists(&KtMemorySystem::getDefault());
  // The second pass builds over filled lists; entries left from the first would show up as
  // duplicates.
  for (int build = 0; build < 2; ++build) {
    ASSERT_EQ(lists.build(&skeleton), 0);
    ASSERT_EQ(lists.count(), 6u);
    const std::vector<std::vector<uint16_t>> expected = {{1, 2, 3, 4, 5}, {3, 4}, {5}, {4}, {}, {}};
    for (int b = 0; b < 6; ++b) {
      // The order inside a list is not part of the check, so a sorted copy is compared.
      std::vector<uint16_t> got(lists.get(b)->begin(), lists.get(b)->end());
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, expected[b]) << b << ": every descendant once";
    }
  }
  EXPECT_EQ(lists.get(6), nullptr);
  // A null skeleton is accepted and empties the lists built before.
  ASSERT_EQ(lists.build(nullptr), 0);
  EXPECT_EQ(lists.count(), 0u);
}

} // namespace
