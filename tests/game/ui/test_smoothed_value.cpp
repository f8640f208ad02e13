// Smoothed values and control bindings: smoothing, ranges, game-value tuning, and bone descendant lists.
#include "ui/utils/smoothed_value.h"
#include "ui/utils/utils_bones.h"

#include "base/core/memory/kt_memory_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "render/skinning/kt_skeleton_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Without a network the bindings still keep their values: what would be written is getValue.
TEST(SmoothedValue, SmoothsTowardTheTargetAndMapsThroughItsRanges) {
  struct Case {
    const char* what;
    bool enabled;
    float smoothing, minIn, maxIn, minOut, maxOut, target, dt, immediate;
    float current, value;
  };
  // Each binding starts at its default of 0 and takes one step. In the last row the step is 0.1 x
  // 10 = 1, so current reaches 4, while the empty range 1..1 maps it to minOutput, 3.
  const Case cases[] = {
      {"made settings, dt 0.5: halfway", true, 1, 0, 1, 0, 1, 1.0f, 0.5f, 0, 0.5f, 0.5f},
      {"disabled: the raw input passes", false, 1, 0, 1, 0, 1, 5.0f, 0.1f, 0, 5.0f, 5.0f},
      {"smoothed: dt x smoothing of the way", true, 2, 0, 1, 0, 1, 1.0f, 0.1f, 0, 0.2f, 0.2f},
      {"ranged: mapped and clamped", true, 10, 0, 2, 10, 20, 4.0f, 0.1f, 0, 4.0f, 20.0f},
      {"zero time step keeps the value", true, 1, 0, 1, 0, 1, 1.0f, 0.0f, 0, 0.0f, 0.0f},
      {"immediate leaves current", true, 1, 0, 1, 0, 1, 1.0f, 0.1f, 1, 0.0f, 0.0f},
      {"an empty input range gives minOutput", true, 10, 1, 1, 3, 7, 4.0f, 0.1f, 0, 4.0f, 3.0f},
  };
  for (const Case& c : cases) {
    ScalarControlBinding b;
    // The fourth argument, 0.0f, is the default value the smoothing starts from; the input and
    // output ranges follow it.
    b.bindWithSettings(nullptr, "speed", c.smoothing, 0.0f, c.minIn, c.maxIn, c.minOut, c.maxOut);
    b.setEnabled(c.enabled);
    EXPECT_EQ(b.parameterId, ControlParameterBinding::kNone) << c.what;
    b.update(c.target, c.dt, c.immediate != 0);
    EXPECT_FLOAT_EQ(b.value.current, c.current) << c.what;
    EXPECT_FLOAT_EQ(b.value.getValue(), c.value) << c.what;
  }
}

TEST(SmoothedValue, DefaultBindingAndResetStartFromTheDefault) {
  ScalarControlBinding b;
  b.bindDefault(nullptr, "lean", true);
  EXPECT_EQ(b.value.smoothing, 1.0f);
  EXPECT_EQ(b.value.maxOutput, 1.0f);
  // The second argument is the new default, and current takes it at once, without an update.
  b.value.setSettings(1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 1.0f);
  EXPECT_EQ(b.value.current, 0.25f) << "new settings reset";
  // Moves current half of the way from 0.25 to 1, to 0.625, so that the reset has something to
  // undo.
  b.update(1.0f, 0.5f, false);
  b.reset();
  EXPECT_EQ(b.value.current, 0.25f);
}

// Game values by hand: entries whose values the test changes as an override would.
struct Tuning {
  // In handle order: minInput 0, maxInput 10, minOutput 0, maxOutput 1, smoothing 2, default 5.
  // The tests index this array directly, so the order must match the handles.
  GameValueFloat numbers[6] = {GameValueFloat(0.0f), GameValueFloat(10.0f), GameValueFloat(0.0f),
                               GameValueFloat(1.0f), GameValueFloat(2.0f),  GameValueFloat(5.0f)};
  GameValueEntry entries[6] = {};
  // The handles point into this object's entries, and those into its numbers, so it must stay
  // alive and in place while v is updated.
  void bindTo(SmoothedValue& v) {
    for (uint32_t i = 0; i < 6; ++i) {
      entries[i].value = &numbers[i];
      v.handles[i] = &entries[i];  // order of the handles: minInput .. default
    }
  }
};

TEST(SmoothedValue, GameValuesAreReadAgainAtEveryUpdate) {
  SmoothedValue v;
  Tuning tuning;
  tuning.bindTo(v);
  // With a zero time step the target of 10 moves nothing; the call serves only to read the
  // settings.
  v.update(10.0f, 0.0f);  // refreshes the settings
  EXPECT_EQ(v.smoothing, 2.0f);
  EXPECT_EQ(v.defaultValue, 5.0f);
  // The reset uses the default just read, so current becomes 5.
  v.reset();
  EXPECT_FLOAT_EQ(v.getValue(), 0.5f) << "5 of input 0..10 onto 0..1";
  tuning.numbers[3].value = 100.0f;  // an override of maxOutput
  // Current stays at 5, half of the input range, which now maps to half of 0..100.
  v.update(5.0f, 0.0f);
  EXPECT_FLOAT_EQ(v.getValue(), 50.0f) << "the override applies at the next update";
  // Missing values read 0: the empty input range maps to minOutput instead of NaN.
  tuning.entries[0].value = nullptr;
  // With both input ends missing the range is 0..0, while maxOutput is still 100; a result of 0
  // therefore comes from minOutput.
  tuning.entries[1].value = nullptr;
  v.update(5.0f, 0.1f);
  EXPECT_EQ(v.minInput, 0.0f);
  EXPECT_EQ(v.maxInput, 0.0f);
  EXPECT_EQ(v.getValue(), 0.0f);
}

TEST(SmoothedValue, UnboundNamesReadAsZeroOnceBound) {
  SmoothedValue v;
  v.bindGameValues("no.such.prefix");  // without a database every name misses
  // Settings that all read 0 leave an empty input range, where a plain division would give NaN.
  v.update(1.0f, 0.5f);
  EXPECT_TRUE(std::isfinite(v.getValue()));
}

TEST(SmoothedValue, VectorBindingsSmoothOneComponent) {
  VectorControlBinding b;
  b.bindWithSettings(nullptr, "aim", 1.0f, 0.0f, 0.0f, 2.0f, 0.0f, 1.0f);
  // Smoothing 1 over a step of 1 covers the whole way from 0 to 1, and 1 in 0..2 maps to 0.5. The
  // x and z components pass through unsmoothed.
  b.updateY({7.0f, 1.0f, 9.0f, 0.0f}, 1.0f);
  EXPECT_EQ(b.vector.x, 7.0f);
  EXPECT_FLOAT_EQ(b.vector.y, 0.5f) << "smoothed to 1, mapped from 0..2";
  EXPECT_EQ(b.vector.z, 9.0f);
  b.setEnabled(false);
  // The whole vector is written again: y, left at 0.5 by the update before, returns to its raw 1.
  b.updateZ({7.0f, 1.0f, 9.0f, 0.0f}, 0.1f);
  EXPECT_EQ(b.vector.z, 9.0f) << "disabled: the raw component";
  EXPECT_EQ(b.vector.y, 1.0f);
}

TEST(BoneDescendants, ListsHoldEveryDescendantOnceAndARebuildStartsAfresh) {
  const char* names[] = {"root", "a", "b", "a1", "a1x", "b1"};
  const int16_t parents[] = {-1, 0, 0, 1, 3, 2};
  KtSkeletonInstance skeleton(&KtMemorySystem::getDefault());
  ASSERT_EQ(skeleton.initialise(KtSkeletonDefinition{6, names, parents, nullptr}), 0);
  Utils::BoneDescendants lists(&KtMemorySystem::getDefault());
  for (int build = 0; build < 2; ++build) {
    ASSERT_EQ(lists.build(&skeleton), 0);
    ASSERT_EQ(lists.count(), 6u);
    // Indexed by bone: a bone is not in its own list, and the leaves a1x and b1 have empty ones.
    const std::vector<std::vector<uint16_t>> expected = {{1, 2, 3, 4, 5}, {3, 4}, {5}, {4}, {}, {}};
    for (int b = 0; b < 6; ++b) {
      std::vector<uint16_t> got(lists.get(b)->begin(), lists.get(b)->end());
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, expected[b]) << b << ": every descendant once";
    }
  }
  // Index 6 is one past the last bone; it gives null, unlike a leaf, whose list exists but is
  // empty.
  EXPECT_EQ(lists.get(6), nullptr);
  ASSERT_EQ(lists.build(nullptr), 0);
  EXPECT_EQ(lists.count(), 0u);
}

} // namespace
