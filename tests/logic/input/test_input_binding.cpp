// Bindings and actions: axis evaluation by type, edges over frames, unavailable controls,
// the largest binding, merging and the five-binding limit.
#include "input_fixture.h"

#include "logic/input/kt_input_action.h"
#include "logic/input/kt_input_device_manager.h"

namespace {

// Only type, dead zone and saturation are set here; threshold, control and control set keep their
// defaults. The axis goes in through setAxis because the tests also read the derived fields high
// and scale.
KtInputBinding bindingOf(int32_t type, float deadZone = 0.2f, float saturation = 1.0f) {
  KtInputBinding b;
  KtInputAxis axis;
  axis.type = type;
  axis.deadZone = deadZone;
  axis.saturation = saturation;
  b.setAxis(axis);
  return b;
}

TEST(InputBinding, EvaluatesRawValuesByAxisType) {
  struct Case {
    const char* name;
    int32_t type;
    float deadZone;
    float saturation;
    float raw;
    float value;
  };
  // Type 0 maps the range from dead zone to saturation onto 0 to 1: raw 0.61 gives (0.61 - 0.2) /
  // 0.8 = 0.5125. Type 1 measures from the other end, and types 2 and 3 use the upper and lower
  // half around 0.5. Where dead zone equals saturation that division has no range, so the result
  // is a step that already counts at its point. The unknown type gets 0.9 and 0.95, yet 0.6 must
  // give 0.5, the result for limits 0.2 and 1.0.
  const Case cases[] = {
      {"type 0 below the dead zone", 0, 0.2f, 1.0f, 0.1f, 0.0f},
      {"type 0 at 0.6", 0, 0.2f, 1.0f, 0.6f, 0.5f},
      {"type 0 at 0.61", 0, 0.2f, 1.0f, 0.61f, 0.5125f},
      {"type 1 inverted", 1, 0.2f, 1.0f, 0.0f, 1.0f},
      {"type 2 upper half at rest", 2, 0.2f, 1.0f, 0.5f, 0.0f},
      {"type 2 full up", 2, 0.2f, 1.0f, 1.0f, 1.0f},
      {"type 3 on a stick at rest", 3, 0.2f, 1.0f, 0.5f, 0.0f},
      {"type 3 full down", 3, 0.2f, 1.0f, 0.0f, 1.0f},
      {"a step at its point", 0, 0.4f, 0.4f, 0.4f, 1.0f},
      {"just below the step", 0, 0.4f, 0.4f, 0.39f, 0.0f},
      {"an inverted step", 1, 0.4f, 0.4f, 0.6f, 1.0f},
      {"an unknown type acts as type 0", KtInputAxis::kOther, 0.9f, 0.95f, 0.6f, 0.5f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(bindingOf(c.type, c.deadZone, c.saturation).evaluate(c.raw), c.value, 1e-6f) << c.name;
  // The lower half starts at 0.5, and a dead zone of 0.2 takes a fifth of it: 0.5 * (1 - 0.2) =
  // 0.4 is the raw value where type 3 leaves zero.
  EXPECT_FLOAT_EQ(bindingOf(3).axis.high, 0.4f);
  // The scale is 1 / (1.0 - 0.2).
  EXPECT_FLOAT_EQ(bindingOf(0).axis.scale, 1.25f);
}

class BindingFrames : public ::testing::Test {
public:
  BindingFrames() : devices(&KtMemorySystem::getDefault(), {}, {}) {
    library = makeLibrary("lib_x", "dev_x");
    // A constructor cannot use the ASSERT macros, which return from the function, so a failure
    // here is recorded and set-up goes on.
    EXPECT_EQ(devices.addLibrary(library), 0);
    library->connect(0);
    binding = bindingOf(0);
    binding.control = nameOf("x_button");
    binding.controlSet = library->setOf(0);
  }
  // One call is one frame: update compares the new state with the down flag left by the previous
  // call, so the order of calls decides the edges.
  void frame(float raw) {
    library->values["x_button"] = raw;
    ASSERT_EQ(binding.update(&devices), 0);
  }
  KtInputDeviceManager devices;
  ScriptedLibrary* library;
  KtInputBinding binding;
};

TEST_F(BindingFrames, TheThresholdIsStrictAndEdgesLastOneFrame) {
  frame(0.6f);
  EXPECT_FLOAT_EQ(binding.value, 0.5f);
  EXPECT_FALSE(binding.down) << "0.5 is not above the threshold 0.5";
  frame(0.61f);
  EXPECT_FLOAT_EQ(binding.value, 0.5125f);
  EXPECT_TRUE(binding.down);
  EXPECT_TRUE(binding.pressed);
  frame(1.0f);
  EXPECT_TRUE(binding.down);
  EXPECT_FALSE(binding.pressed) << "held";
  frame(0.0f);
  EXPECT_FALSE(binding.down);
  EXPECT_TRUE(binding.released);
  // The raw value is unchanged, so only the passing of a frame can clear the released flag.
  frame(0.0f);
  EXPECT_FALSE(binding.released);
}

TEST_F(BindingFrames, AnUnavailableControlClearsWithoutAReleaseEdge) {
  frame(1.0f);
  ASSERT_TRUE(binding.down);
  // Dropping to 0.0 while connected would raise released; losing the control must clear the state
  // without that edge, and update still answers 0.
  library->disconnect(0);
  ASSERT_EQ(binding.update(&devices), 0);
  EXPECT_EQ(binding.value, 0.0f);
  EXPECT_FALSE(binding.down);
  EXPECT_FALSE(binding.pressed);
  EXPECT_FALSE(binding.released);
  KtInputBinding orphan = binding;
  orphan.controlSet.library = nameOf("lib_missing");
  EXPECT_EQ(devices.getControlValue(orphan.controlSet, orphan), -1.0f) << "no library of that name";
}

TEST(InputAction, ReadsItsLargestBindingAndHoldsAtMostFive) {
  KtInputAction action(&KtMemorySystem::getDefault(), nameOf("Accelerate"));
  EXPECT_EQ(action.getValue(), 0.0f);
  KtInputBinding a = bindingOf(0);
  // The values are written directly and no update runs, so getValue has to work from what each
  // binding last stored.
  a.value = 0.3f;
  KtInputBinding b = bindingOf(1);
  b.value = 0.7f;
  ASSERT_EQ(action.addBinding(a), 0);
  ASSERT_EQ(action.addBinding(b), 0);
  EXPECT_FLOAT_EQ(action.getValue(), 0.7f);
  // Two bindings are already in, so these three fill the action to five.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(action.addBinding(bindingOf(2)), 0);
  EXPECT_EQ(action.addBinding(bindingOf(3)), KtErr::kNoMemory) << "a sixth binding";
  EXPECT_EQ(action.getBindingCount(), 5u);
}

TEST(InputAction, MergingKeepsOneOfTwoEqualBindings) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  const KtInputControlId pad{nameOf("lib_padios"), nameOf("pad_ios"), 0};
  KtInputBinding button = bindingOf(0);
  button.control = nameOf("xinput_button_a");
  button.controlSet = pad;
  KtInputAction mine(pool, nameOf("Fire"));
  KtInputAction theirs(pool, nameOf("Fire"));
  ASSERT_EQ(mine.addBinding(button), 0);
  ASSERT_EQ(theirs.addBinding(button), 0);
  KtInputBinding other = button;
  other.control = nameOf("xinput_button_b");
  ASSERT_EQ(theirs.addBinding(other), 0);
  ASSERT_EQ(mine.merge(theirs, false), 0);
  ASSERT_EQ(mine.getBindingCount(), 2u);
  EXPECT_EQ(mine.getBinding(1).control, nameOf("xinput_button_b"));
  // The threshold takes no part in equality: the changed binding still matches binding 0, and
  // overwriting carries the 0.9 across.
  button.axis.threshold = 0.9f;
  KtInputAction again(pool, nameOf("Fire"));
  ASSERT_EQ(again.addBinding(button), 0);
  ASSERT_EQ(mine.merge(again, true), 0);
  EXPECT_FLOAT_EQ(mine.getBinding(0).axis.threshold, 0.9f) << "overwrite copies the equal binding";
}

TEST(InputAction, AssignmentNeedsAValidSetAndADeviceManager) {
  KtInputAction action(&KtMemorySystem::getDefault(), nameOf("Fire"));
  // Both arguments are unusable here, and kInvalid shows that the set is checked before the device
  // manager.
  EXPECT_EQ(action.assignControlSet(KtInputControlId{}, nullptr), KtErr::kInvalid);
  const KtInputControlId set{nameOf("lib_x"), nameOf("dev_x"), 0};
  EXPECT_EQ(action.assignControlSet(set, nullptr), KtErr::kMissingObject);
  EXPECT_EQ(action.unassignControlSet(KtInputControlId{}), KtErr::kInvalid);
}

TEST(InputControlId, EmptyIsInvalid) {
  EXPECT_FALSE(KtInputControlId{}.isValid());
  // The extra parentheses keep the commas inside the braces from splitting the macro's argument.
  EXPECT_TRUE((KtInputControlId{nameOf("lib_padios"), nameOf("pad_ios"), 0}.isValid()));
  EXPECT_FALSE((KtInputControlId{nameOf("lib_padios"), nameOf("pad_ios"), -1}.isValid()));
}

} // namespace
