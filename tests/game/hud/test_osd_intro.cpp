// The race intro: the perk slots coming in one after another and leaving before the intro wait
// ends, who sees them, demo mode, the go banner, and the first-time tutorial image holding the
// whole intro, start lights included, and the display it is drawn on.
#include "hud/controls/osd_control_intro.h"
#include "hud/controls/osd_control_start_lights.h"

#include "camera_audio/audio/audio_event_player.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/player.h"
#include "osd_control_fixture.h"
#include "ui/audio/ui_audio_cues.h"

#include <memory>

namespace {
// The controls are nested as on the page: light1 inside the start lights, and those inside the
// intro. Tests update only the intro, so what light1 does shows whether the intro passed its
// frames on.
class RaceIntro : public OsdControlTest {
protected:
  void SetUp() override {
    set("osd.intro.totalLength", "3");
    set("osd.intro.goDelay", "1");
    set("osd.startlights.transitionInOffset", "0.5");
    set("osd.startlights.transitionInAnimEnd", "12");
    // The start light values are static and shared by all instances, so they must be loaded after
    // the settings above and restored in TearDown.
    OsdControlStartLightBase::loadStartLightValues();
    intro.loadTweakables();
    parts = attach(intro, {"", "go_anim", "go", "perks_title", "perk00_anim", "perk01_anim", "perk02_anim", "perk00",
                           "perk01", "perk02", "segment_anim", "segment", "segment_text"});
    lights.setOwnerPage(&hud);
    intro.registerChild(KtHash::djb2("starting_lights"), &lights);
    light1.setOwnerPage(&hud);
    lights.registerChild(KtHash::djb2("light1"), &light1);
    cues.attach(&sound);
    race.raceFlowState = OsdRaceState::kRaceLoaded;
  }
  void TearDown() override {
    // The database goes first, so that the reload no longer sees this test's settings and later
    // tests do not inherit them.
    values.reset();
    OsdControlStartLightBase::loadStartLightValues();
  }
  void set(const char* name, const char* value) {
    ASSERT_EQ(values->setValue(GameValueDatabase::hashName(name), GameValueCode::kFloat, value, GameValueDatabase::kDynamic), 0);
  }
  // Frames of 1/60 s until done holds (at most limit); the frames run.
  template <class Done>
  int until(Done done, int limit = 600) {
    int n = 0;
    // The condition is tested before each frame, so one that already holds returns 0. A result
    // equal to the limit can mean that it never came true.
    for (; n < limit && !done(); ++n) intro.onPageUpdate(1.0f / 60.0f);
    return n;
  }
  uint32_t cuePosts(int32_t cue) const {
    uint32_t count = 0;
    // Only posts are counted, and only by their first event, so other calls to the player do not
    // disturb the number.
    for (uint32_t i = 0; i < sound.getCallCount(); ++i)
      count += sound.getCall(i)->call == AudioEventPlayer::Call::Post && sound.getCall(i)->events[0] == cue ? 1 : 0;
    return count;
  }

  MessageSystem bus{&pool};
  std::unique_ptr<GameValueDatabase> values = std::make_unique<GameValueDatabase>(&pool, nullptr);
  OsdControlIntroBase intro{nullptr};
  OsdControlStartLightBase lights{nullptr};
  OsdControlStartLightNode light1{nullptr};
  UiTestParts parts;
  AudioEventPlayer sound;
  UiAudioCues cues;
};

TEST_F(RaceIntro, PerkSlotsComeInOneAfterAnotherEachOverTwoThirdsOfASecond) {
  race.introPending = true;  // the grid waits: the perks stay once in
  intro.onRaceFlowEnter();
  ASSERT_EQ(intro.getPerksState(), OsdControlIntroBase::kPerksIn) << "a computer driver's HUD shows perks";
  // -1 marks a slot that has not got there yet, so each entry keeps the first frame at which its
  // condition held.
  int started[3] = {-1, -1, -1}, full[3] = {-1, -1, -1};
  for (int frame = 1; frame <= 120; ++frame) {
    intro.onPageUpdate(1.0f / 60.0f);
    for (int s = 0; s < 3; ++s) {
      if (started[s] < 0 && intro.getPerkFraction(s) > 0.0f) started[s] = frame;
      if (full[s] < 0 && intro.getPerkFraction(s) >= 1.0f) full[s] = frame;
    }
  }
  EXPECT_EQ(started[0], 1);
  // At 60 frames per second 0.2 s is 12 frames, and the third slot follows after another 12.
  EXPECT_NEAR(started[1] - started[0], 12, 1) << "0.2 s later";
  EXPECT_NEAR(started[2] - started[0], 24, 1) << "0.4 s later";
  // Two thirds of a second is 40 frames. The start is noted on a frame that has already moved the
  // slot, which leaves 39 to the end.
  for (int s = 0; s < 3; ++s) EXPECT_NEAR(full[s] - started[s], 39, 1) << "two thirds of a second in, slot " << s;
  EXPECT_EQ(intro.getPerksState(), OsdControlIntroBase::kPerksHold);
  EXPECT_TRUE(parts["perk02"].shown());
  EXPECT_FLOAT_EQ(parts["perk02"].alpha, 1.0f);
  EXPECT_EQ(parts["perks_title"].text, "lng_perks");
}

TEST_F(RaceIntro, PerksLeaveTwoThirdsOfASecondBeforeTheIntroWaitEnds) {
  intro.onRaceFlowEnter();
  race.introPending = true;
  (void)until([&] { return intro.getPerksState() == OsdControlIntroBase::kPerksHold; });
  // The intro lasts 3 s and the perks need 2/3 s to leave, so they must start at 2.3333 s. The two
  // times tried lie just before and just after that point.
  race.introTime = 2.3f;
  intro.onPageUpdate(1.0f / 60.0f);
  EXPECT_EQ(intro.getPerksState(), OsdControlIntroBase::kPerksHold) << "0.7 s left";
  EXPECT_EQ(cuePosts(263), 0u);
  race.introTime = 2.3334f;
  intro.onPageUpdate(1.0f / 60.0f);
  EXPECT_EQ(intro.getPerksState(), OsdControlIntroBase::kPerksOut) << "past 2.3333 s of 3";
  // The cue is posted once, on the frame in which the perks start to leave.
  EXPECT_EQ(cuePosts(263), 1u);
  EXPECT_NEAR(until([&] { return intro.getPerksState() == OsdControlIntroBase::kPerksIdle; }), 40, 1);
  EXPECT_FALSE(parts["perk00"].shown());
}

TEST_F(RaceIntro, WhoSeesThePerks) {
  Player local, remote;
  remote.remote = 1;
  const struct {
    const char* what;
    Player* player;
    bool demo;
    bool perks;
  } cases[] = {
      {"a new local player", &local, false, false},
      {"a remote player", &remote, false, true},
      {"no player", nullptr, false, true},
      {"demo mode", nullptr, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    entrant.player = c.player;
    race.demoMode = c.demo;
    // The reset comes before the entry call, so each case starts idle and does not inherit the
    // perks of the one before.
    intro.onPageReset();
    intro.onRaceFlowEnter();
    (void)until([] { return false; }, 60);
    EXPECT_EQ(intro.getPerksState() != OsdControlIntroBase::kPerksIdle, c.perks);
    EXPECT_EQ(parts["perk00"].shown(), c.perks);
    // back to idle for the next case
    (void)until([&] { return intro.getPerksState() == OsdControlIntroBase::kPerksIdle; });
  }
  // The players are local to this test, while the entrant belongs to the fixture and outlives
  // them.
  entrant.player = nullptr;
}

TEST_F(RaceIntro, WithASecondScreenTheIntroIsDrawnThereOnly) {
  intro.setDrawEnabled(true);
  // The mask has one bit for each display: 2 selects the second alone, and 255 sets all eight
  // bits.
  EXPECT_EQ(intro.getDisplayMask(), 2);
  intro.setDrawEnabled(false);
  EXPECT_EQ(intro.getDisplayMask(), 255) << "every display";
}

TEST_F(RaceIntro, GoGrowsInHoldsAndGoesOut) {
  race.raceFlowState = OsdRaceState::kRaceStarting;
  intro.onRaceFlowEnter();
  intro.onRaceFlowStart();
  // Each wait starts where the last one ended, so the counts are the lengths of the single phases:
  // 20 frames in, 60 held for a goDelay of 1 s, and 20 out.
  EXPECT_NEAR(until([&] { return intro.getGoState() == OsdControlIntroBase::kGoHold; }), 20, 1) << "a third of a second in";
  EXPECT_EQ(parts["go"].text, "lng_hud_msg_start");
  EXPECT_TRUE(parts["go_anim"].shown());
  EXPECT_NEAR(until([&] { return intro.getGoState() == OsdControlIntroBase::kGoOut; }), 60, 1) << "goDelay held";
  EXPECT_NEAR(until([&] { return intro.getGoState() == OsdControlIntroBase::kGoIdle; }), 20, 1) << "a third out";
  // The part is checked one frame after the state goes idle, when the idle state has been drawn.
  intro.onPageUpdate(1.0f / 60.0f);
  EXPECT_FALSE(parts["go"].shown());
}

TEST_F(RaceIntro, ATutorialImageHoldsEverythingTheLightsToo) {
  race.raceFlowState = OsdRaceState::kRaceStarting;
  // The pending page is set before the race flow calls, so the intro is already waiting when it
  // would otherwise start.
  race.tutorialPagePending = true;
  intro.onRaceFlowEnter();
  intro.onRaceFlowBegin();
  EXPECT_TRUE(intro.isWaitingForTutorialImage());
  // the overlay comes on, shows, goes off and is idle: the intro resumes the frame after that
  for (int32_t overlayState : {1, 2, 3, 0}) {
    race.imageTutorialState = overlayState;
    for (int i = 0; i < 30; ++i) {
      // The state is read before the update, so the frame that ends the wait is checked as well:
      // even then neither lights nor perks may have moved.
      const bool before = intro.isWaitingForTutorialImage();
      intro.onPageUpdate(1.0f / 60.0f);
      if (before) {
        EXPECT_EQ(light1.getLightState(), OsdControlStartLightNode::kOff) << "the lights wait too";
        EXPECT_EQ(intro.getPerkFraction(0), 0.0f);
      }
    }
    // The wait holds through every overlay state but the last. State 0 ends it only because the
    // overlay has been up by then; before that the intro was waiting as well.
    EXPECT_EQ(intro.isWaitingForTutorialImage(), overlayState != 0) << overlayState;
  }
  // The 30 frames run at state 0 include the resumed ones, which is long enough for the first
  // light and the first perk to have started.
  EXPECT_NE(light1.getLightState(), OsdControlStartLightNode::kOff) << "resumed once the image had gone";
  EXPECT_GT(intro.getPerkFraction(0), 0.0f);
}
} // namespace
