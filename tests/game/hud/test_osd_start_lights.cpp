// The start lights: the lights switching on one offset apart, a lit light left alone, the bulbs
// following the grid's light stage, the lights going out at the start at once or after the
// delay, "go" to every racer, the row hidden in time trials, and the classic elimination's
// countdown replaying the row.
#include "hud/controls/osd_control_start_lights.h"

#include "camera_audio/audio/audio_event_player.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "hud/op_hud_main.h"
#include "hud/osd_race_state.h"
#include "progression/entrants/entrant.h"
#include "ui/audio/ui_audio_cues.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"
#include "../ui/ui_test_parts.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {
// Joins a real row, five light nodes and a message bus to a recording sound player. Times in the
// tests follow from the values set in SetUp: 0.5 s between lights, 12 animation frames (0.2 s at
// 60 a second) to switch on or off, and a 1 s delay.
class StartLights : public ::testing::Test {
protected:
  void SetUp() override {
    set("osd.startlights.transitionInOffset", "0.5");
    set("osd.startlights.transitionInAnimStart", "0");
    set("osd.startlights.transitionInAnimEnd", "12");
    set("osd.startlights.transitionOutAnimStart", "30");
    set("osd.startlights.transitionOutAnimEnd", "42");
    set("osd.startlights.delayTime", "1");
    // Must come after the set() calls above, because the row works from the loaded values. A test
    // that changes one has to call reload() afterwards.
    OsdControlStartLightBase::loadStartLightValues();
    // The row reaches the race through its owner page, so the page needs the race state and the
    // row needs the page before the first update.
    page.setRaceState(&race);
    race.raceFlowState = OsdRaceState::kRaceStarting;
    row.setOwnerPage(&page);
    // The nodes are registered under the hashes of light1 to light5 but kept at indices 0 to 4, so
    // lights[0] and parts[0] both stand for light1. The unique_ptrs in the fixture own the nodes,
    // and the row gets raw pointers.
    for (int32_t i = 0; i < OsdControlStartLightBase::kLights; ++i) {
      lights[i] = std::make_unique<OsdControlStartLightNode>(nullptr);
      parts.push_back(bindTestParts(*lights[i], {"animation", "light", "bulb"}));
      const std::string name = "light" + std::to_string(i + 1);
      row.registerChild(KtHash::djb2(name.c_str()), lights[i].get());
    }
    cues.attach(&sound);
    go.callback = MessageDelegate::Callback::fromMember(this, &StartLights::onGo);
    ASSERT_EQ(bus.subscribe("OSDONSCREENMESSAGE", &go), 0);
  }
  void TearDown() override {
    // The order matters: loading before the database is gone would take new handles to it, and
    // they would be left dangling.
    values.reset();
    OsdControlStartLightBase::loadStartLightValues();  // no handle outlives the values
  }
  // Values are passed as text together with a type code, float unless told otherwise. A failed
  // ASSERT here leaves this helper but not the test that called it.
  void set(const char* name, const char* value, uint8_t code = GameValueCode::kFloat) {
    ASSERT_EQ(values->setValue(GameValueDatabase::hashName(name), code, value, GameValueDatabase::kDynamic), 0);
  }
  void reload() { OsdControlStartLightBase::loadStartLightValues(); }
  // Records who was told to go and with what kind. The two vectors grow together, but a test may
  // clear one without the other.
  void onGo(MessageRecord* record) {
    // entrant pointer right after the header, then the kind
    struct Head {
      // The cast below depends on this layout: the header comes first, then the entrant pointer,
      // then the kind. A change to the message's payload has to be repeated here.
      MessageRecord header;
      const void* entrant;
      int32_t kind;
    };
    const auto* head = reinterpret_cast<const Head*>(record);
    goTo.push_back(head->entrant), goKinds.push_back(head->kind);
  }
  // Returns all five states as one value, so a test can compare the whole row at once. An array of
  // zeros means every light is off.
  std::array<int32_t, 5> states() const {
    std::array<int32_t, 5> out{};
    for (int32_t i = 0; i < 5; ++i) out[i] = lights[i]->getLightState();
    return out;
  }
  int32_t bulbsShown() const {
    int32_t count = 0;
    for (const UiTestParts& p : parts) count += p["bulb"].shown() ? 1 : 0;
    return count;
  }
  void run(int frames, float dt) {
    for (int i = 0; i < frames; ++i) row.onPageUpdate(dt);
  }

  // Declared first because the bus, the database and the page are all given its address, and
  // members are destroyed in reverse order, so the pool outlasts them.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  MessageSystem bus{&pool};
  // Held by pointer so that TearDown can destroy it early, ahead of the fixture's other members.
  std::unique_ptr<GameValueDatabase> values = std::make_unique<GameValueDatabase>(&pool, nullptr);
  OP_HudMain page{nullptr, nullptr, &pool};
  OsdRaceState race;
  OsdControlStartLightBase row{nullptr};
  std::unique_ptr<OsdControlStartLightNode> lights[5];
  std::vector<UiTestParts> parts;
  AudioEventPlayer sound;
  UiAudioCues cues;
  MessageDelegate go;
  std::vector<const void*> goTo;
  std::vector<int32_t> goKinds;
};

TEST_F(StartLights, LightsSwitchOnOneOffsetApartAfterTheBegin) {
  row.onRaceFlowBegin();
  // 0.125 s steps: light i starts at the first update strictly after i x 0.5 s
  std::array<int, 5> startedAt{-1, -1, -1, -1, -1};
  // A step of 0.125 s is exact in binary, so the sums carry no rounding error. Frame 4 lands on
  // 0.5 s exactly, which is not yet past light 1's offset, so that light starts on frame 5. The
  // last light passes 2 s on frame 17, within the 20 frames run here.
  for (int frame = 1; frame <= 20; ++frame) {
    run(1, 0.125f);
    for (int32_t i = 0; i < 5; ++i)
      if (startedAt[i] < 0 && lights[i]->getLightState() != OsdControlStartLightNode::kOff) startedAt[i] = frame;
  }
  EXPECT_EQ(startedAt, (std::array<int, 5>{1, 5, 9, 13, 17})) << "0, then just after 0.5, 1, 1.5 and 2 s";
  // Goes through every recorded sound call and counts the posts whose first event is 19. All five
  // lights have started by now, so a count of 1 shows that the later ones did not post it again.
  uint32_t cue19 = 0;
  for (uint32_t i = 0; i < sound.getCallCount(); ++i)
    cue19 += sound.getCall(i)->call == AudioEventPlayer::Call::Post && sound.getCall(i)->events[0] == 19 ? 1 : 0;
  EXPECT_EQ(cue19, 1u) << "the first light's cue, once";
  EXPECT_EQ(lights[0]->getLightState(), OsdControlStartLightNode::kOn) << "the switch-on animation took 12 frames";
  EXPECT_TRUE(parts[0]["light"].shown());
  EXPECT_FLOAT_EQ(parts[0]["animation"].frame, 30.0f / 60.0f) << "held on the switch-off animation's first frame";
}

TEST_F(StartLights, ALitLightIsNotStartedAgain) {
  row.onRaceFlowBegin();
  run(1, 0.1f);
  // Forced on after 0.1 s, halfway through the 0.2 s switch-on animation. The next ten updates are
  // all past light 0's offset of 0 s, so each is a chance for the row to start it again.
  lights[0]->setLightState(OsdControlStartLightNode::kOn);
  run(10, 0.1f);
  EXPECT_EQ(lights[0]->getLightState(), OsdControlStartLightNode::kOn);
  // One more update shows that the time stays at 0.5 s, which is frame 30 of 60, the start of the
  // switch-off animation.
  run(1, 0.05f);
  EXPECT_FLOAT_EQ(lights[0]->getAnimationTime(), 0.5f) << "never back to the switch-on animation";
}

TEST_F(StartLights, BulbsFollowTheGridLightStage) {
  // From stage 1 up, the number of bulbs is the stage less one: stage 4 lights three and stage 6
  // all five. Stage 0 lights all five too.
  const struct {
    uint32_t stage;
    int32_t bulbs;
  } cases[] = {{1, 0}, {2, 1}, {4, 3}, {6, 5}, {0, 5}};
  row.onRaceFlowBegin();
  run(24, 0.125f);  // every light on
  for (const auto& c : cases) {
    race.gridLightStage = c.stage;
    // A step of zero seconds lets the row read the new stage without moving any animation, so the
    // stage alone explains the change in bulbs.
    run(1, 0.0f);
    EXPECT_EQ(bulbsShown(), c.bulbs) << "stage " << c.stage;
    // The count alone would accept any bulbs. This loop also requires that they are the first ones
    // in the row.
    for (int32_t i = 0; i < c.bulbs; ++i) EXPECT_TRUE(lights[i]->isBulbOn()) << "bulbs light in grid order";
  }
}

TEST_F(StartLights, TheStartPutsTheLightsOutAtOnceOrAfterTheDelayAndSaysGo) {
  Entrant racers[3];
  race.entrants[0] = &racers[0], race.entrants[1] = &racers[1], race.entrants[2] = &racers[2];
  // the data's flag is a bool; a number counts too
  const struct {
    const char* useDelay;
    uint8_t code;
    // With the delay, 1 s takes 20 frames of 0.05 s and the 0.2 s switch-off animation takes 4
    // more.
    int framesUntilOut;  // 0.05 s frames until every light is off again
  } cases[] = {{"0", GameValueCode::kFloat, 0}, {"1", GameValueCode::kFloat, 20 + 4},
               {"false", GameValueCode::kBool, 0}, {"true", GameValueCode::kBool, 20 + 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.useDelay);
    set("osd.startlights.useDelay", c.useDelay, c.code);
    reload();
    // Only goTo is cleared. goKinds keeps growing over the cases, which is why just its last entry
    // is checked.
    goTo.clear();
    row.onRaceFlowBegin();
    // 2.5 s in all: the last light starts just after 2 s and needs 0.2 s to come fully on, which
    // is state 2.
    run(50, 0.05f);
    ASSERT_EQ(states(), (std::array<int32_t, 5>{2, 2, 2, 2, 2}));
    // The go messages are checked before the next update, so they have to be sent from within this
    // call.
    row.onRaceFlowStart();
    EXPECT_FALSE(row.isSequenceRunning());
    EXPECT_EQ(goTo, (std::vector<const void*>{&racers[0], &racers[1], &racers[2]})) << "go to every racer in order";
    EXPECT_EQ(goKinds.back(), 0);
    race.raceFlowState = OsdRaceState::kRaceRunning;
    int frames = 0;
    // The states are tested before each update, so frames stays 0 if the lights are already out.
    // The limit of 100 ends the loop if they never go out.
    for (; frames < 100 && states() != std::array<int32_t, 5>{}; ++frames) {
      run(1, 0.05f);
      // By now 16 updates, or 0.8 s, have passed, which is short of the 1 s delay. The cases
      // without a delay leave the loop before reaching this.
      if (frames == 15) {
        EXPECT_EQ(lights[0]->getLightState(), OsdControlStartLightNode::kOn) << "still on before the delay ends";
      }
    }
    EXPECT_NEAR(frames, c.framesUntilOut, 2) << "off at once, or 1 s then the 12-frame switch-off animation";
    run(1, 0.05f);
    EXPECT_FALSE(row.isOutDelayPending()) << "the row may hide once a light is out";
    EXPECT_EQ(bulbsShown(), 0);
    // Back to the starting state, because the next case begins the sequence again on the same row.
    race.raceFlowState = OsdRaceState::kRaceStarting;
  }
}

TEST_F(StartLights, TheRowShowsWhileStartingOrCountingDownAndNeverInATimeTrial) {
  const struct {
    const char* what;
    int32_t flow;
    bool timeTrial, hidden, countdown;
    bool shown;
  } cases[] = {
      {"starting", OsdRaceState::kRaceStarting, false, false, false, true},
      {"running", OsdRaceState::kRaceRunning, false, false, false, false},
      {"time trial", OsdRaceState::kRaceStarting, true, false, false, false},
      {"hidden by the race", OsdRaceState::kRaceStarting, false, true, false, false},
      {"elimination countdown", OsdRaceState::kRaceRunning, false, false, true, true},
  };
  for (const auto& c : cases) {
    // Every case writes all four inputs, so nothing carries over. The last row shows that a
    // classic elimination countdown brings the row up even while the race is running.
    race.raceFlowState = c.flow, race.timeTrialMode = c.timeTrial, race.hideStartLights = c.hidden;
    race.eliminationClassicCountdown = c.countdown;
    run(1, 0.05f);
    EXPECT_EQ(row.getShown() != 0, c.shown) << c.what;
  }
}

TEST_F(StartLights, TheClassicEliminationCountdownReplaysTheRow) {
  // From here the row listens for the two elimination events, and onRaceFlowUninitialise ends
  // that. Both posts take effect before any update, so they are handled during the post itself.
  row.onRaceFlowInitialise();
  MessageRecord record;
  bus.post(&record, "RACE_EVENT_ELIMINATION_CLASSIC_COUNTDOWN", sizeof(record));
  EXPECT_TRUE(row.isSequenceRunning());
  // 0.05 s is a quarter of the switch-on animation, so the first light is caught while still
  // turning on.
  run(1, 0.05f);
  EXPECT_EQ(lights[0]->getLightState(), OsdControlStartLightNode::kTurningOn);
  bus.post(&record, "RACE_EVENT_ELIMINATION_CLASSIC_START", sizeof(record));
  EXPECT_FALSE(row.isSequenceRunning());
  row.onRaceFlowUninitialise();
  bus.post(&record, "RACE_EVENT_ELIMINATION_CLASSIC_COUNTDOWN", sizeof(record));
  EXPECT_FALSE(row.isSequenceRunning()) << "deaf after uninitialise";
}
} // namespace
