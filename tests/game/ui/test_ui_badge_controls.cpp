// The badges' looks, texts and frames, a hidden badge read back, and the star effects' poses.
#include "ui/controls/ui_badge_controls.h"
#include "ui/controls/ui_basic_controls.h"
#include "ui/controls/ui_star_effects.h"
#include "ui/system/ui_flow_manager.h"

#include "support/kt_capture_log.h"
#include "ui_gl_screen.h"
#include "ui_test_parts.h"

#include <algorithm>

namespace {
// 26 names, in an order the tests rely on: a piece is followed by its _mat partner, and the two
// texts come last. Index 13, for example, is animation_banner_tail_right_mat, which the
// trimmed-badge test blanks out.
std::vector<std::string> bannerBadgeNames() {
  return {"animation_circle_top",           "animation_circle_top_mat",   "animation_star_left",
          "animation_star_left_mat",        "animation_star_right",       "animation_star_right_mat",
          "animation_banner_main",          "animation_banner_main_mat",  "animation_banner_secondary",
          "animation_banner_sec_mat",       "animation_banner_fold_right", "animation_banner_fold_right_mat",
          "animation_banner_tail_right",    "animation_banner_tail_right_mat", "animation_banner_fold_left",
          "animation_banner_fold_left_mat", "animation_banner_tail_left", "animation_banner_tail_left_mat",
          "animation_center",               "animation_center_mat",       "animation_left",
          "animation_left_mat",             "animation_right",            "animation_right_mat",
          "text",                           "sub_text"};
}
// Eleven pieces with two names each fill indices 0 to 21, and text follows at 22. The location
// test loops over the first 22 on that basis.
std::vector<std::string> locationNames() {
  std::vector<std::string> names;
  for (const char* piece : {"circle_top", "circle_bottom", "center", "top", "left", "right", "banner_main", "banner_fold_right",
                            "banner_tail_right", "banner_fold_left", "banner_tail_left"}) {
    names.push_back(std::string("animation_") + piece);
    names.push_back(std::string("animation_") + piece + "_mat");
  }
  names.push_back("text");
  return names;
}
// indexed("star_anim", 7) gives star_anim[0] to star_anim[6].
std::vector<std::string> indexed(const std::string& stem, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(stem + "[" + std::to_string(i) + "]");
  return names;
}
// Ten ray names, then ten sparkle scale names, then ten sparkle alpha names. The scale animations
// therefore sit at indices 10 to 19, where the fixture's sparkles() looks for them.
std::vector<std::string> raysNames() {
  std::vector<std::string> names = {"ray_anim[0]", "ray_anim[1]", "ray1_north", "ray1_south", "ray1_west",
                                    "ray1_east",   "ray2_north",  "ray2_south", "ray2_west",  "ray2_east"};
  for (const char* stem : {"sparkle_scale_anim", "sparkle_alpha_anim"})
    for (const std::string& name : indexed(stem, 10)) names.push_back(name);
  return names;
}
} // namespace

// The banner look reaches the main banner, both folds and both tails; the other looks their
// own pieces; the pieces that carry only animation keep their package looks.
TEST(UiBadgeControls, AChampionshipBadgesBannerLookReachesFoldsAndTails) {
  UiControlChampionshipBadge badge(nullptr);
  auto p = bindTestParts(badge, bannerBadgeNames());
  // Two text keys, then the looks of the circle, the main banner, the second banner and the
  // centre. Each look has a different word, so one that reaches the wrong piece shows up below.
  badge.setBadge("lng_cup", "lng_cup_sub", "Circle", "Banner", "Second", "Centre");
  for (const char* name : {"animation_banner_main_mat", "animation_banner_fold_right_mat", "animation_banner_tail_right_mat",
                           "animation_banner_fold_left_mat", "animation_banner_tail_left_mat"})
    EXPECT_EQ(p[name].overrideName, "Banner") << name;
  EXPECT_EQ(p["animation_banner_sec_mat"].overrideName, "Second");
  EXPECT_EQ(p["animation_circle_top_mat"].overrideName, "Circle");
  EXPECT_EQ(p["animation_center_mat"].overrideName, "Centre");
  // An override count of 0 means the part was never written, which is stronger than finding its
  // name empty.
  for (const char* name : {"animation_star_left_mat", "animation_left_mat", "animation_banner_main"}) EXPECT_EQ(p[name].overrides, 0) << name;
  EXPECT_EQ(p["text"].text, "lng_cup");
  EXPECT_TRUE(p["sub_text"].localised);
  // Hides one part beforehand, so that the loop proves setShown(1) turns every part on instead of
  // restoring earlier flags.
  p["animation_left"].setShown(0);
  badge.setShown(1);
  badge.setAnimationFrame(0.75f);
  for (const auto& part : p.parts) {
    EXPECT_TRUE(part->shown()) << "shown whatever they were";
    EXPECT_EQ(part->frame, 0.75f);
  }
  badge.setShown(0);
  for (const auto& part : p.parts) EXPECT_FALSE(part->shown());

  // The small badge has no centre piece, so its setBadge takes one look fewer, and its children go
  // by names without the animation_ prefix.
  UiControlChampionshipBadgeSmall small(nullptr);
  auto s = bindTestParts(small, {"circle_top_mat", "banner_main_mat", "banner_sec_mat", "banner_fold_right_mat", "banner_tail_right_mat",
                                 "banner_fold_left_mat", "banner_tail_left_mat", "text", "sub_text"});
  small.setBadge("t", "s", "C", "B", "S");
  EXPECT_EQ(s["banner_tail_left_mat"].overrideName, "B");
  EXPECT_EQ(s["banner_sec_mat"].overrideName, "S");
  EXPECT_EQ(s["circle_top_mat"].overrideName, "C");
}

// A null look clears all 22 pieces, and the text takes the key; the playlist badge sets only
// its nine looks and texts.
TEST(UiBadgeControls, LocationAndPlaylistBadgesSetTheirLooks) {
  UiControlLocationBadge location(nullptr);
  auto p = bindTestParts(location, locationNames());
  // The first call gives the pieces a look, so that the null of the second has something to clear.
  location.setLocation("lng_italy", "Flags.Italy");
  location.setLocation("lng_none", nullptr);
  for (size_t i = 0; i < 22; ++i) {
    EXPECT_EQ(p.parts[i]->overrideName, "") << p.names[i];
    // Two writes per piece: one for Flags.Italy and one for the null. A null that was merely
    // skipped would leave the count at 1 and the old flag in place.
    EXPECT_EQ(p.parts[i]->overrides, 2) << p.names[i];
  }
  EXPECT_EQ(p["text"].text, "lng_none");
  EXPECT_TRUE(p["text"].localised);
  EXPECT_EQ(p["text"].overrides, 0);

  UiControlPlaylistBadge playlist(nullptr);
  auto q = bindTestParts(playlist, bannerBadgeNames());
  playlist.setPlaylist("lng_title", "lng_sub", "Circle", "Banner", "Second");
  EXPECT_EQ(q["animation_banner_fold_left_mat"].overrideName, "Banner");
  EXPECT_EQ(q["animation_banner_sec_mat"].overrideName, "Second");
  // The playlist badge is bound to the same 26 names as the championship badge but takes no centre
  // look, so this part is never written.
  EXPECT_EQ(q["animation_center_mat"].overrides, 0) << "the centre keeps its look";
  EXPECT_EQ(q["sub_text"].text, "lng_sub");
}

// Badges whose packages lack a child they write: one line, and the badge stays hidden.
TEST(UiBadgeControls, TrimmedBadgesStayHiddenAndSaySoOnce) {
  KtCaptureLog log;
  std::vector<std::string> names = bannerBadgeNames();
  // An empty name leaves that child unbound, as a package without it would.
  names[13] = "";  // animation_banner_tail_right_mat
  UiControlChampionshipBadge badge(nullptr);
  auto p = bindTestParts(badge, names);
  badge.setShown(1);
  // Called twice with the same arguments, so that a message repeated per call would show in the
  // log.
  badge.setBadge("t", "s", "C", "B", "S", "M");
  badge.setBadge("t", "s", "C", "B", "S", "M");
  EXPECT_EQ(badge.getShown(), 0);
  // This part comes before the missing one in the list. A badge that wrote as it went and stopped
  // at the gap would have changed it already, so the children must be checked before the first
  // write.
  EXPECT_EQ(p["animation_banner_main_mat"].overrides, 0) << "nothing half set";
  EXPECT_FALSE(p["text"].shown());
  UiControlPlayerLevel level(nullptr);
  // The fifth name is blank, which leaves out text_level_dlc.
  auto q = bindTestParts(level, {"background", "background_dlc", "gloss", "text_level", "", "text_cc"});
  level.setLevelText("12");
  level.setShown(1);
  EXPECT_EQ(level.getShown(), 0);
  const std::string text = log.text();
  EXPECT_NE(text.find("animation_banner_tail_right_mat"), std::string::npos) << text;
  // The first and the last occurrence are at the same place only if the name was logged exactly
  // once.
  EXPECT_EQ(text.find("animation_banner_tail_right_mat"), text.rfind("animation_banner_tail_right_mat")) << text;
  EXPECT_NE(text.find("text_level_dlc"), std::string::npos) << text;
}

TEST(UiBadgeControls, TheStarIconPosesItsStarAndFlash) {
  UiControlStarIcon icon(nullptr);
  auto p = bindTestParts(icon, {"background", "star", "flash", "flash_colour"});
  // One call poses two parts differently: flash_colour takes the 0.5 as its frame, while flash
  // goes to 1/6.
  icon.setFlash(true, 0.5f);
  EXPECT_NEAR(p["flash"].frame, 1.0f / 6.0f, 1e-6f);
  EXPECT_EQ(p["flash_colour"].frame, 0.5f);
  EXPECT_TRUE(p["flash"].shown());
  icon.setStarShown(true);
  EXPECT_EQ(p["star"].frame, 0.5f);
  icon.setShown(0);
  EXPECT_FALSE(p["background"].shown());
  // Hiding the icon reaches the background but not the star, whose visibility belongs to
  // setStarShown.
  EXPECT_TRUE(p["star"].shown()) << "the star keeps its own flag";
  // The base layer 3 goes to the background, the star is drawn one above it and flash_colour two
  // above. The flash part is never given a layer, so its recorded value stays -1.
  icon.setDrawLayer(3);
  EXPECT_EQ(p["background"].layer, 3);
  EXPECT_EQ(p["star"].layer, 4);
  EXPECT_EQ(p["flash_colour"].layer, 5);
  EXPECT_EQ(p["flash"].layer, -1);
}

// The look follows the mode word when the badge is next shown, not before.
TEST(UiBadgeControls, ThePlayerLevelBadgeChoosesItsLookWhenShown) {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  // The manager is never handed to the badge, which finds the mode through shared state; it must
  // therefore exist before the badge is shown.
  UiFlowManager flow(&pool);
  UiControlPlayerLevel level(nullptr);
  auto p = bindTestParts(level, {"background", "background_dlc", "gloss", "text_level", "text_level_dlc", "text_cc"});
  level.setLevelText("12");
  level.setCcText("150cc");
  // The level text goes to both variants at once, so the badge can change its look later without
  // being given the text again.
  EXPECT_EQ(p["text_level_dlc"].text, "12");
  EXPECT_FALSE(p["text_cc"].localised);
  const struct {
    int32_t mode;
    const char* shown;  // background, background_dlc, gloss, text_level, text_level_dlc, text_cc
  } cases[] = {{0, "101101"}, {1, "011011"}, {2, "001001"}};
  // Mode 0 shows the plain background and level text, mode 1 the dlc pair, and mode 2 neither;
  // gloss and text_cc appear in all three. The badge is not hidden between the cases, so
  // setShown(1) must choose afresh even when it is already shown.
  for (const auto& c : cases) {
    flow.fantasyCups = c.mode;
    level.setShown(1);
    std::string got;
    for (const auto& part : p.parts) got += part->shown() ? '1' : '0';
    EXPECT_EQ(got, c.shown) << "mode " << c.mode;
  }
  flow.fantasyCups = 0;
  // Mode 2 left the background hidden. Going back to mode 0 would show it, but nothing happens
  // until the next setShown(1).
  EXPECT_FALSE(p["background"].shown()) << "no change until shown again";
  level.setShown(0);
  for (const auto& part : p.parts) EXPECT_FALSE(part->shown());
}

namespace {
// The location badge's centre piece is a drawn quad; the badge hides and shows it.
class UiBadgeFrames : public UiGlScreen {};
} // namespace

TEST_P(UiBadgeFrames, AHiddenBadgeLeavesTheBackground) {
  loadElements(w.elementPackage(kUiGlGeneric, {quad(1)}));
  UiControlLocationBadge badge(nullptr);
  // Only the centre piece is registered. The badge's other children stay absent, and hiding and
  // showing must still reach this one.
  badge.registerChild(KtHash::djb2("animation_center"), &control<UiControlColour>(1));
  // A change of visibility reaches the screen with the next frame, so a frame is drawn before each
  // colour is read.
  frame();
  const KtGfxTestColour shown = colourAt(0.5f, 0.5f);
  badge.setShown(0);
  frame();
  const KtGfxTestColour hidden = colourAt(0.5f, 0.5f);
  // The quad's red lies above 200 and the clear colour's below it, so one threshold tells the two
  // apart.
  EXPECT_GT(shown.r, 200);
  EXPECT_LT(hidden.r, 200) << "the grey clear";
  badge.setShown(1);
  frame();
  EXPECT_EQ(colourAt(0.5f, 0.5f).r, shown.r);
}

// Runs the suite for the single parameter 3, with the test name made by ktGfxEsName.
INSTANTIATE_TEST_SUITE_P(Es3, UiBadgeFrames, ::testing::Values(3), ktGfxEsName);

// ---- star effects ----

TEST(UiStarEffects, ColourIndicesPoseTheColourAnimations) {
  UiControlVfxStarBurst burst(nullptr);
  auto p = bindTestParts(burst, [] {
    auto names = indexed("star_anim", 7);
    for (const std::string& name : indexed("star_colour", 7)) names.push_back(name);
    return names;
  }());
  // An index outside the range is not an error: 10 and -1 both give the frame of index 9, which is
  // 90/60 = 1.5.
  const struct {
    int32_t index;
    float frame;
  } cases[] = {{1, 40.0f / 60.0f}, {3, 10.0f / 60.0f}, {0, 0.0f}, {9, 90.0f / 60.0f}, {10, 90.0f / 60.0f}, {-1, 90.0f / 60.0f}};
  for (const auto& c : cases) {
    burst.setColourIndex(c.index);
    // Indices 7 to 13 are the star_colour parts; the seven star_anim parts come before them.
    for (int i = 7; i < 14; ++i) EXPECT_NEAR(p.parts[size_t(i)]->frame, c.frame, 1e-6f) << c.index << " " << p.names[size_t(i)];
  }
  burst.setAnimationFrame(0.25f);
  EXPECT_EQ(burst.getAnimationFrame(), 0.25f);
  // The animation frame goes to the star_anim parts, the colour index to the star_colour parts, so
  // the two can be set in either order.
  EXPECT_EQ(p["star_anim[6]"].frame, 0.25f);
  burst.setDrawLayer(2);
  EXPECT_EQ(p["star_colour[0]"].layer, 2);
  // Only the colour parts are given a layer, so the animation part keeps its initial -1.
  EXPECT_EQ(p["star_anim[0]"].layer, -1);

  UiControlVfxStarRadial radial(nullptr);
  auto r = bindTestParts(radial, {"star_anim", "star_colour", "star_highlight"});
  radial.setColourIndex(3);
  // Index 3 gives the same 10/60 as in the burst.
  EXPECT_NEAR(r["star_colour"].frame, 10.0f / 60.0f, 1e-6f);
  radial.setDrawLayer(1);
  // The highlight is drawn one layer above the one given, 1 + 1 = 2.
  EXPECT_EQ(r["star_highlight"].layer, 2);
}

namespace {
// Takes chance out of the effect. The durations are fixed values and the random draw is replaced,
// so a test can name the exact step at which a sparkle appears.
class UiRaysSparkles : public ::testing::Test {
protected:
  void SetUp() override {
    screen.setNumber("ui.base.ui_vfx.rayDuration", "2.0");
    screen.setNumber("ui.base.ui_vfx.sparkleDuration", "1.2");
    // Equal minimum and maximum make the gap 0.5 s whatever is drawn between them.
    screen.setNumber("ui.base.ui_vfx.minTimeBetweenSparkles", "0.5");
    screen.setNumber("ui.base.ui_vfx.maxTimeBetweenSparkles", "0.5");
    // Must follow the setNumber calls, since it reads the values they store.
    UiControlVfxRaysSparkles::loadTweakables();
    // Stands in for the random source and returns the lower bound every time.
    rays.setDraw([](float min, float) { return min; });
    p = bindTestParts(rays, raysNames());
  }
  // One character per sparkle, from the first to the tenth: '*' shown, '.' hidden. A sparkle's
  // scale animation part stands for the whole sparkle.
  std::string sparkles() const {
    std::string out;
    for (int i = 0; i < 10; ++i) out += p.parts[size_t(10 + i)]->shown() ? '*' : '.';
    return out;
  }
  // Members are built in this order and destroyed in reverse, so the screen with its values
  // outlives the control and the parts.
  UiTestScreen screen;
  UiControlVfxRaysSparkles rays{nullptr};
  UiTestParts p;
};
} // namespace

// R = 2 s: after 1.5 s the first ray is half way through its half period, the second three
// quarters through its period.
TEST_F(UiRaysSparkles, TheRaysRunOverTheirPeriods) {
  rays.setShown(1);
  for (int i = 0; i < 15; ++i) rays.step(0.1f);
  // The first ray's period is 1 s, so 1.5 s has wrapped once and stands at 0.5, giving 0.5 * 100 /
  // 60 = 0.833.
  EXPECT_NEAR(p["ray_anim[0]"].frame, 0.5f * 100.0f / 60.0f, 1e-4f);
  // The second ray takes the full 2 s: 1.5 / 2 = 0.75, and 0.75 * 200 / 60 = 2.5. The tolerance
  // allows for the rounding of fifteen added steps.
  EXPECT_NEAR(p["ray_anim[1]"].frame, 0.75f * 200.0f / 60.0f, 1e-4f);
  EXPECT_TRUE(p["ray2_east"].shown());
}

// With 0.5 s between sparkles, one spawns on the first step at or past each 0.5 s; each lasts
// 1.2 s; hiding clears them and showing again restarts the rays.
TEST_F(UiRaysSparkles, SparklesSpawnEveryHalfSecondAndHidingClearsThem) {
  rays.setShown(1);
  std::string timeline;
  for (int i = 0; i < 16; ++i) {
    rays.step(0.1f);
    const std::string now = sparkles();
    // One digit per step. The count stays a single digit here, so a position in the string is also
    // a step number.
    timeline += std::to_string(std::count(now.begin(), now.end(), '*'));
  }
  // spawns at 0.5, 1.0 and 1.5 s; none has yet lived its 1.2 s
  EXPECT_EQ(timeline, "0000111112222233");
  EXPECT_EQ(sparkles().substr(0, 3), "***") << "the first hidden one each time";
  // The third sparkle appeared on step 15 and has lived one step since: 0.1 / 1.2 of a 20/60
  // animation, about 0.028.
  EXPECT_NEAR(p["sparkle_scale_anim[2]"].frame, 0.1f / 1.2f * (20.0f / 60.0f), 1e-4f);
  rays.setShown(0);
  EXPECT_EQ(sparkles(), "..........");
  EXPECT_FALSE(p["ray1_north"].shown());
  rays.setShown(1);
  // The frames are back at 0 as soon as the effect is shown, before any step.
  EXPECT_EQ(p["ray_anim[0]"].frame, 0.0f);
  EXPECT_EQ(p["ray_anim[1]"].frame, 0.0f);
  EXPECT_EQ(sparkles(), "..........");
  rays.step(0.1f);
  // One step of 0.1 s is 0.05 of the 2 s period. Had the 1.6 s before hiding been kept, the
  // fraction would be 0.85.
  EXPECT_NEAR(p["ray_anim[1]"].frame, 0.05f * 200.0f / 60.0f, 1e-4f) << "restarted from 0";
}

// The gem icon takes its look as it binds; the caption is the game value's tag, localised, and
// empty without it.
TEST(UiBadgeControls, TheGemBadgeCaptionComesFromTheGameValue) {
  UiTestScreen screen;
  UiControlGemBadge badge(nullptr);
  auto p = bindTestParts(badge, {"icon", "title"});
  // Checked straight after binding, with no call to setShown in between.
  EXPECT_EQ(p["icon"].overrideName, "StarsAndGems.Gems");
  badge.setShown(1);
  // The value does not exist yet, and showing the badge must cope with that.
  EXPECT_EQ(p["title"].text, "");
  ASSERT_EQ(screen.values->setValue(GameValueDatabase::hashName("ui.base.incentiviseLocTag"), GameValueCode::kString, "lng_%s%n_gems",
                                    GameValueDatabase::kDynamic),
            0);
  // The caption is read when the badge is shown, so a value set while it is up needs another
  // setShown(1).
  badge.setShown(1);
  // The percent signs come through unchanged, which they would not if the tag were passed to a
  // formatting function.
  EXPECT_EQ(p["title"].text, "lng_%s%n_gems") << "a key, never a format";
  EXPECT_TRUE(p["title"].localised);
  EXPECT_TRUE(p["icon"].shown());
  badge.setDrawLayer(4);
  // The title is drawn one layer above the one given to the badge.
  EXPECT_EQ(p["title"].layer, 5);
  badge.setShown(0);
  EXPECT_FALSE(p["title"].shown());
}
