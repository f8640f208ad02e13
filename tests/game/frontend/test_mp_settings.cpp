// The settings panels: the rate reward once per profile, the slider's ticks, the steering options
// while a game pad drives, a tap outside closing like back, and the controls page resuming the
// race and saving on its way back.
#include "menu_page_world.h"

#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/profile/profile_tables.h"
#include "framework/save/save_system.h"
#include "frontend/mp_settings.h"
#include "ui/controls/ui_button_variants.h"
#include "ui/controls/ui_slider_buttons.h"

#include <string>

namespace {
// A save service that counts its saves.
class CountingSaves : public SaveSystem {
public:
  // Loading and the section calls do nothing, and the state queries all answer false, so a caller
  // that asks first is never told to wait. The count in saves is therefore the one thing that
  // changes.
  void load() override {}
  void save() override { ++saves; }
  bool isBlocked() const override { return false; }
  bool isLoading() const override { return false; }
  bool isSaving() const override { return false; }
  bool hasFailed() const override { return false; }
  KtErrorCode addSection(SaveSection*) override { return 0; }
  KtErrorCode removeSection(SaveSection*) override { return 0; }
  int saves = 0;
};

// The distance is measured from the last tick, not from the previous value. 0.50 ticks, 0.55 and
// 0.59 are too near it, and 0.65 ticks although it is just 0.06 past 0.59. Then 0.56 is 0.09 from
// 0.65 and stays silent, and 0.50 is 0.15 away and ticks. The jump from 0.45 to 0.20 gives one
// tick, not several.
TEST(SettingsSliderTicks, ADragTicksAtMostOncePerTenthOfMovement) {
  const struct {
    float value;
    bool tick;
  } drag[] = {{0.50f, true}, {0.55f, false}, {0.59f, false}, {0.65f, true}, {0.56f, false},
              {0.50f, true}, {0.45f, false}, {0.20f, true}, {0.28f, false}};
  SettingsSliderTicks ticks;
  for (const auto& step : drag) EXPECT_EQ(ticks.drag(step.value), step.tick) << step.value;
  EXPECT_TRUE(ticks.release()) << "the drag's end ticks";
  // The first release ended the drag, so a second one has nothing left to end.
  EXPECT_FALSE(ticks.release()) << "once";
  EXPECT_TRUE(ticks.drag(0.3f)) << "a new drag ticks at its start";
}

class MpSettings : public MenuPageWorld {
protected:
  // The tweakables and the lead player are in place before start(), and the page's children are
  // bound after it. The 5 gems and the 0.4 alpha are the figures the tests below check against.
  void SetUp() override {
    MenuPageWorld::SetUp();
    setInt("tutorials.gemsToAwardOnRate", "5");
    setNumber("ui.mp_my_stuff.controls_disabled_alpha", "0.4");
    lead.profile = &profile;
    players.setLeadPlayer(&lead);
    start();
    attachTouches();
    hitbox = &bindPage(kMyStuff, "screen_hitbox");
    badge = &bindPage(kMyStuff, "rate_gems_badge");
    padText = &bindPage(kMyStuff, "gamepad_text");
  }
  // The world goes down while the lead player is still registered. The pointer is cleared
  // afterwards because lead is a member and is destroyed before players.
  void TearDown() override {
    MenuPageWorld::TearDown();
    players.setLeadPlayer(nullptr);
  }
  MP_MyStuff& myStuff() { return *pageAs<MP_MyStuff>(kMyStuff); }

  static constexpr int32_t kMyStuff = MenuPageHistory::kMyStuff;
  PlayersSystem players;
  // Declared ahead of profile, which is given its address. Each cap is a million, far above the
  // amounts used here, so a reward of 5 shows up as exactly 5.
  ProfileTables tables = [] {
    ProfileTables t;
    for (uint32_t& cap : t.caps) cap = 1000000;
    return t;
  }();
  PlayerProfile profile{&tables};
  Player lead;
  PageChild* hitbox = nullptr;
  PageChild* badge = nullptr;
  PageChild* padText = nullptr;
};

TEST_F(MpSettings, TheRateRewardIsPaidOncePerProfile) {
  openPage(kMyStuff);
  EXPECT_EQ(badge->getShown(), 1) << "the badge offers the reward";
  const uint32_t gems = profile.experience.getResource(kGems);
  myStuff().rate(profile);
  EXPECT_EQ(profile.experience.getResource(kGems), gems + 5);
  EXPECT_TRUE(profile.tutorials.get(ProfileTutorials::kHasRatedApp));
  EXPECT_EQ(badge->getShown(), 0);
  EXPECT_EQ(cuesPlayed(342), 1u) << "the success cue";
  myStuff().rate(profile);
  EXPECT_EQ(profile.experience.getResource(kGems), gems + 5) << "a second press only opens the rating page";
  EXPECT_EQ(cuesPlayed(342), 1u);
  frames(2, 0.1f);
  (void)MenuPageHistory::instance().popPage();
  settlePages();
  // Opening the page again makes it decide on the badge anew, which shows that the reward stays
  // withdrawn and was not just hidden by rate().
  openPage(kMyStuff);
  EXPECT_EQ(badge->getShown(), 0) << "a rated profile shows no badge";
}

// Schemes 4 and 5 are the game pad, 0 and 1 are touch. The page stays open while the profile's
// scheme changes under it, so the panel has to follow within a single frame. The flip option
// belongs to the analogue scheme, so it shows for scheme 0 and is hidden for 1 although both are
// enabled.
TEST_F(MpSettings, AGamePadGreysTheSteeringOptionsAndTouchBringsThemBack) {
  openPage(kMyStuff);
  SettingsPanel& panel = myStuff().getPanel();
  const struct {
    int32_t scheme;
    bool enabled;
    float alpha;
    const char* analogueLook;
    bool analogueFlip;
  } cases[] = {{4, false, 0.4f, "ShopPanels.SquareDeselected", false}, {5, false, 0.4f, "ShopPanels.SquareDeselected", false},
               {0, true, 1.0f, "Settings.ControlsOn", true}, {1, true, 1.0f, "Settings.Controls", false}};
  for (const auto& c : cases) {
    profile.gameOptions.controlType = c.scheme;
    frame(0.1f);
    EXPECT_EQ(panel.getAnalogue()->isEnabled(), c.enabled) << c.scheme;
    EXPECT_EQ(panel.getDigital()->isEnabled(), c.enabled) << c.scheme;
    EXPECT_FLOAT_EQ(panel.getTilt()->getIconAlpha(), c.alpha) << c.scheme;
    EXPECT_STREQ(panel.getAnalogue()->getBackgroundOverride(), c.analogueLook) << c.scheme;
    EXPECT_EQ(panel.getAnalogueFlip()->isShown(), c.analogueFlip) << c.scheme;
    EXPECT_EQ(padText->getShown(), c.enabled ? 0 : 1) << c.scheme;
  }
  EXPECT_EQ(padText->text, "lng_controls_gamepad_active");
}

TEST_F(MpSettings, ATapOutsideThePanelClosesItLikeBack) {
  openPage(kMyStuff);
  // The hit test is scripted, so both taps are alike and the hitbox's answer alone decides between
  // staying and closing.
  hitbox->hit = true;
  tap(0.05f);
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), kMyStuff) << "a tap on the panel stays";
  hitbox->hit = false;
  tap(0.05f);
  settlePages();
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), MenuPageHistory::kFrontEndMainMenu);
}

TEST_F(MpSettings, LeavingTheControlsPageForTheRaceResumesItAndSaves) {
  // Constructed before the pages are pushed and alive until the count is read, so the save on the
  // way out is caught.
  CountingSaves saves;
  // The game page has to lie directly under the controls page, because popping returns to whatever
  // is below and the resume is expected on that way back.
  pushAll({MenuPageHistory::kBoot, MenuPageHistory::kLoading, MenuPageHistory::kGame, MenuPageHistory::kControls});
  ASSERT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), MenuPageHistory::kControls);
  (void)MenuPageHistory::instance().popPage();
  settlePages();
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), MenuPageHistory::kGame);
  EXPECT_EQ(saves.saves, 1);
  EXPECT_EQ(cuesPlayed(301), 1u) << "the unpause cue";
}
} // namespace
