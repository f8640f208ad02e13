// The screen fade over a race: requests through "SCREENFADE" for the viewed racer only, the
// blend, the hold and the way back; and the second-screen background.
#include "osd_race_test_world.h"

#include "framework/osd_screen_fade_data.h"
#include "hud/controls/osd_control_fade.h"
#include "race/flow/race_flow_messages.h"

#include <gtest/gtest.h>

namespace {

// Posts fade requests with known numbers, lets a counted number of 1/60 s HUD frames pass, then
// reads back the control's opacity, colour and shown flag. The fixture binds one fade control to
// the page and starts the race, because requests count only while the race flow is initialised. A
// request acts within the post itself, so its start opacity can be read before any frame; the
// frames then blend it. The background tests bind a control of their own and differ in whether a
// second display exists.
class OsdFadeTest : public OsdRaceTestWorld {
protected:
  void SetUp() override {
    OsdRaceTestWorld::SetUp();
    bind("screen_fade", fade);
    runRace();
  }
  // Leaving who null aims the request at racer 0, the viewed one; the colour is fixed so a test
  // can recognise it.
  void request(float start, float target, float duration, bool back = false, float hold = 0.0f,
               const Entrant* who = nullptr) {
    OsdScreenFadeData data;
    data.entrant = who != nullptr ? who : &raceEntrants[0];
    data.startOpacity = start;
    data.targetOpacity = target;
    data.duration = duration;
    data.colour = 0xFF336699u;
    data.fadeBack = back ? 1 : 0;
    data.holdTime = hold;
    postScreenFadeRequest(data);
  }
  OsdControlFadeBase fade{nullptr};
};

}  // namespace

TEST_F(OsdFadeTest, RequestsForTheViewedRacerBlendHoldAndReturn) {
  hudFrame();
  EXPECT_EQ(fade.getShown(), 0) << "opacity 0 hides the layer";
  request(0.0f, 1.0f, 0.5f);
  hudFrames(15);  // a quarter second of half a second
  EXPECT_NEAR(fade.getOpacity(), 0.5f, 1e-4f);
  EXPECT_EQ(fade.getShown(), 1);
  EXPECT_EQ(fade.getColourWord(), 0xFF336699u);

  // Taken by mistake, this 0 to 0 request would drop the opacity to 0. Instead the running fade
  // gains one frame's share: 1/60 s of 0.5 s is 1/30.
  request(0.0f, 0.0f, 0.25f, false, 0.0f, &raceEntrants[2]);
  hudFrame();
  EXPECT_NEAR(fade.getOpacity(), 0.5f + 1.0f / 30.0f, 1e-4f) << "another racer's fade changes nothing";

  // From where it stands to 1 over 0.25 s, held 0.5 s, back over 0.25 s to where it began.
  const float before = fade.getOpacity();
  request(OsdScreenFadeData::kFromCurrent, 1.0f, 0.25f, true, 0.5f);
  EXPECT_FLOAT_EQ(fade.getOpacity(), before) << "start -1 continues from the present opacity";
  // The marks add up to frames 15, 45, 47, 67 and 87. At 47 the hold's 0.75 s mark has just passed
  // and the opacity must still be 1; by 67 the 15 frame return is over, and 87 shows that it stays
  // there.
  const struct Mark {
    int frames;
    float opacity;
  } marks[] = {{15, 1.0f}, {30, 1.0f}, {2, 1.0f}, {20, before}, {20, before}};
  for (const Mark& m : marks) {
    hudFrames(m.frames);
    EXPECT_NEAR(fade.getOpacity(), m.opacity, 1e-4f) << "after " << m.frames << " more frames";
  }
}

TEST_F(OsdFadeTest, StartsAndDurationsAtTheirEdges) {
  // The first case blends over 1/30 s, two frames, from -0.5 to 0.5. With duration 0 the target
  // counts only when fadeBack and a hold are set, and then it outlasts the 0.5 s hold.
  const struct Case {
    const char* what;
    float start, target, duration;
    bool back;
    float hold;
    float during, after;  // opacity two frames in, and a second later
  } cases[] = {
      {"other negative starts are used as given", -0.5f, 0.5f, 1.0f / 30.0f, false, 0.0f, 0.5f, 0.5f},
      {"no duration stays at the start", 0.25f, 1.0f, 0.0f, false, 0.0f, 0.25f, 0.25f},
      {"no duration with a hold keeps the target", 0.25f, 1.0f, 0.0f, true, 0.5f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one control, so each begins from a page reset.
    fade.onPageReset();
    request(c.start, c.target, c.duration, c.back, c.hold);
    EXPECT_FLOAT_EQ(fade.getOpacity(), c.start);
    hudFrames(2);
    EXPECT_NEAR(fade.getOpacity(), c.during, 1e-5f);
    hudFrames(60);
    EXPECT_NEAR(fade.getOpacity(), c.after, 1e-5f);
    EXPECT_EQ(fade.getShown(), c.after > 0.0f ? 1 : 0);
  }
}

TEST_F(OsdFadeTest, RequestsAreHeardOnlyWhileTheRaceIsInitialised) {
  hud->onRaceFlowUninitialise(nullptr);
  // Start equals target, so an accepted request reads 0.7 at once and no frame is needed to tell
  // it from an ignored one.
  request(0.7f, 0.7f, 1.0f);
  EXPECT_FLOAT_EQ(fade.getOpacity(), 0.0f);
  hud->onRaceFlowInitialise(nullptr);
  request(0.7f, 0.7f, 1.0f);
  EXPECT_FLOAT_EQ(fade.getOpacity(), 0.7f);
}

TEST_F(OsdFadeTest, TheBackgroundStaysHiddenWithoutASecondDisplay) {
  OsdControlBackgroundBase background{nullptr};
  bind("background", background);
  UiTestParts parts = bindTestParts(background, {"texture", "logo"});
  // Shown beforehand, so the control has to hide the parts itself for the checks to pass.
  parts["texture"].setShown(1);
  parts["logo"].setShown(1);
  hudFrames(3);
  EXPECT_EQ(background.getShown(), 0);
  EXPECT_FALSE(parts["texture"].shown());
  EXPECT_FALSE(parts["logo"].shown());
}

TEST_F(OsdFadeTest, WithASecondDisplayTheBackgroundShowsItsPictureAndTheLogoWhileRacing) {
  OsdControlBackgroundBase background{nullptr};
  bind("background", background);
  UiTestParts parts = bindTestParts(background, {"texture", "logo"});
  OsdSecondDisplay second;
  hudFrame();
  EXPECT_EQ(background.getShown(), 1);
  EXPECT_EQ(parts["texture"].overrideName, "DefaultDummy");
  const std::string& picture = parts["texture"].picture;
  // Compares what follows the last bar; without a bar, rfind gives npos, adding 1 wraps to 0, and
  // the whole string is compared.
  EXPECT_EQ(picture.substr(picture.rfind('|') + 1), "native_tv_background.tga");
  EXPECT_TRUE(parts["logo"].shown());
  flow.requestState(eRaceFinished);
  hudFrame();
  EXPECT_EQ(background.getShown(), 1);
  EXPECT_FALSE(parts["logo"].shown()) << "the logo only while the race is loaded, starting or running";
}
