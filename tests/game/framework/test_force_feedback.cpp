// Force feedback: channels over pattern time, patterns from game values, device slots that
// follow the input assignments, and the levels each assigned device receives every frame.
#include "game_value_fixture.h"

#include "framework/gamevalues/game_value_collection.h"
#include "framework/input/force_feedback_system.h"
#include "support/kt_capture_log.h"

#include <string>

namespace {

// Writes force-feedback values straight into the fixture's database, so each test describes its
// patterns in a few words and then loads them through the real collection.
class ForceFeedbackTest : public GameValueFixture {
public:
  void set(const std::string& name, uint8_t code, const std::string& text) {
    // A failing ASSERT leaves only this helper; the test that called it runs on.
    ASSERT_EQ(db->setValue(GameValueDatabase::hashName(name.c_str()), code, text.c_str(), GameValueDatabase::kDynamic), 0)
        << name;
  }
  // One pattern at slot i: both channels with the curve, duration and loop switch given.
  void pattern(int i, const char* name, const char* duration0, const char* loop0, const char* duration1 = "0.5",
               const char* loop1 = "false") {
    // For slot 0 this gives names such as "force_feedback.force_feedback_0.motor_0". The
    // _metadata_ entry holds the name that findPattern() later looks for.
    const std::string base = "force_feedback.force_feedback_" + std::to_string(i) + ".";
    set(base + "_metadata_", GameValueCode::kString, name);
    set(base + "motor_0", GameValueCode::kCurve, "0.5,0.5,0.5,0.5");
    set(base + "motor_1", GameValueCode::kCurve, "1,1,1,1");
    // A null argument leaves the value out of the database altogether instead of storing 0 or
    // false.
    if (duration0 != nullptr) set(base + "time_0", GameValueCode::kFloat, duration0);
    if (loop0 != nullptr) set(base + "loop_0", GameValueCode::kBool, loop0);
    set(base + "time_1", GameValueCode::kFloat, duration1);
    set(base + "loop_1", GameValueCode::kBool, loop1);
  }
  // Bit i stands for slot i, so 0b111 announces slots 0 to 2; the mask has to agree with the
  // patterns written.
  void mask(uint32_t bits) {
    set("force_feedback._force_feedback_instancebitmask0_", GameValueCode::kUnsigned, std::to_string(bits));
  }
  // Only the index differs between pads, and ids built by separate calls compare equal, which the
  // slot checks rely on.
  static KtInputControlId pad(int index) {
    KtInputControlId id;
    id.library = KtInternedName::intern("pads");
    id.device = KtInternedName::intern("pad");
    id.index = index;
    return id;
  }
  // Loads every announced pattern and returns just the named one; the others are then fetched with
  // findPattern(), without loading again.
  ForceFeedbackPattern* load(ForceFeedbackSystem& system, const char* name) {
    GameValueCollection collection(db.get(), "force_feedback", "force_feedback");
    EXPECT_EQ(system.loadPatterns(collection), 0);
    return system.findPattern(name);
  }
};

TEST_F(ForceFeedbackTest, ChannelsFinishAfterTheirDurationUnlessTheyLoop) {
  pattern(0, "boost", "0.5", "false");
  pattern(1, "off_road", "0.5", "true", "0.5", "true");
  pattern(2, "rumble_strip", "0", "true", "0", "true");
  mask(0b111);
  ForceFeedbackSystem system;
  ASSERT_EQ(system.initialise(), 0);
  ForceFeedbackPattern* boost = load(system, "boost");
  ForceFeedbackPattern* offRoad = system.findPattern("off_road");
  ForceFeedbackPattern* strip = system.findPattern("rumble_strip");
  ASSERT_NE(boost, nullptr);
  ASSERT_NE(offRoad, nullptr);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(system.findPattern("collision"), nullptr);
  EXPECT_FALSE(boost->getChannel(0)->isFinished(0.5f)) << "at exactly its duration a channel is not finished";
  EXPECT_TRUE(boost->getChannel(0)->isFinished(0.5001f));
  EXPECT_TRUE(boost->isFinished(0.6f));
  EXPECT_FALSE(offRoad->isFinished(1000.0f)) << "a looping channel keeps its pattern active until stopped";
  // Starts at a value no channel gives here, so a call that succeeds without writing its result
  // would show.
  float value = -1.0f;
  EXPECT_EQ(boost->getChannelValue(0, value, 0.25f), 0);
  EXPECT_FLOAT_EQ(value, 0.5f);
  EXPECT_EQ(boost->getChannelValue(1, value, 0.25f), 0);
  EXPECT_FLOAT_EQ(value, 1.0f);
  // A pattern has channels 0 and 1; index 2 is reported as an error by one call and as null by the
  // other.
  EXPECT_EQ(boost->getChannelValue(2, value, 0.25f), KtErr::kNotFound);
  EXPECT_EQ(boost->getChannel(2), nullptr);
  EXPECT_EQ(boost->getChannelValue(0, value, 0.7f), 0);
  EXPECT_EQ(value, 0.0f) << "a finished channel is silent";
  // 7.3 s lies 0.3 s into a pass of the 0.5 s loop. The curve is flat at 0.5, so this shows that
  // the channel still plays, not which phase it has reached.
  EXPECT_EQ(offRoad->getChannelValue(0, value, 7.3f), 0);
  EXPECT_FLOAT_EQ(value, 0.5f);
  // A looping channel without a length has no phase: silent, never NaN.
  EXPECT_EQ(strip->getChannelValue(0, value, 1.0f), 0);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(system.shutdown(), 0);
}

TEST_F(ForceFeedbackTest, EveryAssignedDeviceReceivesZeroLevelsEachFramePausedOrNot) {
  ForceFeedbackSystem system;
  ASSERT_EQ(system.initialise(), 0);
  ForceFeedbackInputStandIn& input = system.getStandInInput();
  EXPECT_TRUE(input.hasListener());
  input.assign(pad(0));
  input.assign(pad(1));
  EXPECT_EQ(system.update(0.016f), 0);
  system.pause();
  EXPECT_EQ(system.update(0.016f), 0);
  system.resume();
  EXPECT_EQ(system.update(0.016f), 0);
  for (uint32_t i = 0; i < 2; ++i) {
    // Three updates, one of them paused, make three sends for each pad. The sends are counted
    // because a level of 0 alone could also mean that nothing arrived.
    EXPECT_EQ(input.getLevels(i).sends, 3u) << i;
    EXPECT_EQ(input.getLevels(i).low, 0.0f);
    EXPECT_EQ(input.getLevels(i).high, 0.0f);
  }
  EXPECT_EQ(system.shutdown(), 0);
  EXPECT_FALSE(input.hasListener());
}

TEST_F(ForceFeedbackTest, SlotsFollowAssignmentsUpToIndexFour) {
  ForceFeedbackSystem system;
  ASSERT_EQ(system.initialise(), 0);
  ForceFeedbackInputStandIn& input = system.getStandInInput();
  // Six assignments meet five slots, so indexes 0 to 4 are stored and index 5 finds no place.
  for (int i = 0; i < 6; ++i) input.assign(pad(i));
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(system.getDeviceSlot(i), pad(int(i))) << i;
  EXPECT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(input.getLevels(5).sends, 0u) << "an assignment above index 4 is ignored";
  input.tell(0, pad(2));
  EXPECT_FALSE(system.getDeviceSlot(2).isValid()) << "a disconnection clears the slot";
  system.refreshAssignments();
  EXPECT_EQ(system.getDeviceSlot(2), pad(2)) << "the race set-up fills empty slots again";
  // Index 9 has no slot either, this time in a notice sent after the start.
  input.tell(1, pad(9));
  EXPECT_EQ(system.shutdown(), 0);
}

TEST_F(ForceFeedbackTest, PatternsThatCannotBeStoredFailWithNoMemory) {
  pattern(0, "boost", "0.5", "false");
  mask(0b1);
  // Declared before the system, so it is destroyed after it and outlives whatever the system took
  // from it.
  KtFailingPool systemPool{KtMemorySystem::getDefault()};
  ForceFeedbackSystem system;
  system.setPool(&systemPool);
  ASSERT_EQ(system.initialise(), 0);
  // Set after initialise(), so that blocks taken during start-up do not count.
  systemPool.failAt(1);  // the map's growth passes, the pattern itself is refused
  KtCaptureLog log;
  GameValueCollection collection(db.get(), "force_feedback", "force_feedback");
  EXPECT_EQ(system.loadPatterns(collection), KtErr::kNoMemory);
  EXPECT_EQ(system.getPatternCount(), 0u) << "the map is left as it was";
  systemPool.failAt(KtFailingPool::kNever);
  EXPECT_EQ(system.shutdown(), 0);
}

} // namespace
