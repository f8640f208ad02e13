// The event-select and lobby controls: difficulty looks, cup panels, licence buttons, vote
// lights, cup arrows and player cards, and where a licence button stands on the screen.
#include "ui/controls/ui_basic_controls.h"
#include "ui/controls/ui_event_select_buttons.h"

#include "support/kt_capture_log.h"
#include "ui_gl_screen.h"
#include "ui_test_parts.h"

#include <cmath>
#include <cstring>

namespace {
const std::vector<std::string> kLicenceNames = {"anim", "gloss_anim", "icon", "text", "lock", "special_icon", "special_text"};
const std::vector<std::string> kPlayerNames = {"glow",   "icon_background", "icon",       "icon_glow", "name_background", "name",
                                               "points_background", "points", "ready_icon", "veto_icon", "licence"};
} // namespace

// A button of frame 1/3 s: selected, the object one step on (1/2 s) and the anim at 0; not
// selected, the object at 0 and the anim at 1/6 s.
TEST(UiEventSelectButtons, ADifficultyButtonPosesItsObjectFromItsFrame) {
  UiControlEventSelectDifficulty control(nullptr);
  auto p = bindTestParts(control, {"object", "anim", "text", "highlight"});
  control.setSelected(true);
  EXPECT_EQ(p["object"].frame, -1.0f) << "nothing without a bound button";
  UiButtonEventSelectDifficulty hard(nullptr, 2, "lng_fe_multiplayer_hard", "DifficultyButtons.Hard", 1.0f / 3.0f);
  hard.setHighlighted(true);
  hard.setControl(&control);
  EXPECT_EQ(p["text"].text, "lng_fe_multiplayer_hard");
  EXPECT_TRUE(p["text"].localised);
  EXPECT_EQ(p["object"].overrideName, "DifficultyButtons.Hard");
  EXPECT_TRUE(p["highlight"].shown()) << "binding copies the highlight";
  const struct {
    bool selected;
    float object, anim;
  } cases[] = {{true, 0.5f, 0.0f}, {false, 0.0f, 1.0f / 6.0f}};
  for (const auto& c : cases) {
    control.setSelected(c.selected);
    EXPECT_NEAR(p["object"].frame, c.object, 1e-6f) << c.selected;
    EXPECT_NEAR(p["anim"].frame, c.anim, 1e-6f) << c.selected;
  }
  control.setShown(1);
  EXPECT_TRUE(p["highlight"].shown()) << "showing leaves the highlight";
  hard.setHighlighted(false);
  EXPECT_FALSE(p["highlight"].shown());
  control.setShown(0);
  for (const auto& part : p.parts) EXPECT_FALSE(part->shown());
}

// A disabled cup: background at 1/6 s, texts at the disabled alpha; stars "3/9", "?" when the
// cup is coming soon; a panel whose package lacks a child stays hidden.
TEST(UiEventSelectButtons, ACupPanelShowsItsCup) {
  UiTestScreen screen;
  screen.setNumber("ui.mp_event_select.cupDisabledAlpha", "0.4");
  screen.setNumber("ui.mp_event_select.cupIconDisabledAlpha", "0.25");
  UiEventSelectButtons::loadTweakables();
  UiControlEventSelectCupPanel panel(nullptr);
  auto p = bindTestParts(panel, {"background", "nub", "title", "number", "star_count", "star_icon"});
  UiButtonEventSelectCup cup(nullptr, 4, true, "lng_cup_bronze", 3, 0.5f);
  cup.setControl(&panel);
  EXPECT_NEAR(p["background"].frame, 1.0f / 6.0f, 1e-6f);
  EXPECT_FLOAT_EQ(p["title"].alpha, 0.4f);
  EXPECT_FLOAT_EQ(p["star_count"].alpha, 0.4f);
  EXPECT_FLOAT_EQ(p["star_icon"].alpha, 0.25f);
  EXPECT_EQ(p["number"].text, "3");
  EXPECT_EQ(p["star_count"].text, "0 / 0");
  EXPECT_EQ(p["nub"].frame, 0.5f);
  cup.setStars(3, 9);
  EXPECT_EQ(p["star_count"].text, "3/9");
  cup.setDisabled(false);
  EXPECT_EQ(p["background"].frame, 0.0f);
  EXPECT_EQ(p["number"].alpha, 1.0f);
  cup.setStars(123456, 9999999);
  EXPECT_EQ(std::strlen(cup.getStarsText()), 7u) << "cut to the text's room";
  for (const auto& part : p.parts) EXPECT_TRUE(part->shown());

  UiButtonEventSelectCup soon(nullptr, 5, "lng_cup_gold", 0.0f);
  soon.setStars(2, 9);
  EXPECT_STREQ(soon.getStarsText(), "?");
  EXPECT_STREQ(soon.getNumberText(), "?");
  EXPECT_TRUE(soon.isDisabled());

  KtCaptureLog log;
  UiControlEventSelectCupPanel trimmed(nullptr);
  auto q = bindTestParts(trimmed, {"background", "nub", "title", "", "star_count", "star_icon"});
  soon.setControl(&trimmed);
  trimmed.setShown(1);
  EXPECT_EQ(trimmed.getShown(), 0);
  EXPECT_NE(log.text().find("\"number\""), std::string::npos) << log.text();
  EXPECT_EQ(log.text().find("number"), log.text().rfind("number"));
}

// Special counts: shown only when not 0; 1234 reads "123". Binding copies selected, icon, lock
// and count, not the alphas.
TEST(UiEventSelectButtons, ALicenceButtonForwardsItsValues) {
  UiControlEventSelectLicence control(nullptr);
  auto p = bindTestParts(control, kLicenceNames);
  UiButtonEventSelectLicence licence(nullptr, 6);
  licence.setSelected(true);
  licence.setIcon("Licence.B", "Placeholder", "licences", "b.png");
  licence.setLocked(true);
  licence.setIconAlpha(0.3f);
  licence.setControl(&control);
  EXPECT_NEAR(p["anim"].frame, 1.0f / 6.0f, 1e-6f);
  EXPECT_NEAR(p["gloss_anim"].frame, 1.0f / 6.0f, 1e-6f);
  EXPECT_EQ(p["icon"].overrideName, "Licence.B");
  EXPECT_EQ(p["icon"].picture, "Placeholder|licences|b.png");
  EXPECT_TRUE(p["icon"].shown());
  EXPECT_TRUE(p["lock"].shown());
  EXPECT_EQ(p["icon"].alpha, -1.0f) << "alphas are not copied";
  licence.setSpecialShown(true);
  EXPECT_FALSE(p["special_icon"].shown()) << "a count of 0 keeps both hidden";
  EXPECT_FALSE(p["special_text"].shown());
  const struct {
    int32_t count;
    const char* text;
  } cases[] = {{1234, "123"}, {7, "7"}, {-45, "-45"}, {-456, "-45"}};
  for (const auto& c : cases) {
    licence.setSpecialCount(c.count);
    EXPECT_EQ(p["special_text"].text, c.text) << c.count;
    EXPECT_TRUE(p["special_icon"].shown());
  }
  licence.setIcon(nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(p["icon"].shown());
  control.setText(nullptr, true);
  EXPECT_FALSE(p["text"].shown());
  control.setShown(0);
  for (const auto& part : p.parts) EXPECT_FALSE(part->shown());
}

TEST(UiEventSelectButtons, VoteLightsAndCupArrowsFollowTheirFlags) {
  UiControlEventSelectDifficultyVote vote(nullptr);
  auto v = bindTestParts(vote, {"on", "glow"});
  vote.setOn(true, 0.25f);
  vote.setGlow(true, 0.5f, 0.75f);
  vote.setShown(1);
  EXPECT_TRUE(v["on"].shown());
  EXPECT_EQ(v["glow"].alpha, 0.75f);
  vote.setShown(0);
  EXPECT_FALSE(v["on"].shown());
  EXPECT_FALSE(v["glow"].shown());

  UiControlEventSelectCupArrow arrow(nullptr);
  auto a = bindTestParts(arrow, {"icon"});
  UiButton button(3);
  button.setControl(&arrow);
  arrow.setSelected(true);
  EXPECT_NEAR(arrow.getAnimationFrame(), 1.0f / 6.0f, 1e-6f);
  arrow.setSelected(false);
  EXPECT_EQ(a["icon"].frame, 0.0f);
  button.setEnabled(false);
  arrow.update(KtUIFrameRecord());
  EXPECT_NEAR(a["icon"].frame, 1.0f / 6.0f, 1e-6f) << "a disabled arrow shows its disabled frame";
  button.setControl(nullptr);
}

// Points take the singular word only for 1; a pulse switched off and on starts again at alpha 1.
TEST(UiEventSelectButtons, APlayerCardShowsPointsAndPulses) {
  UiTestScreen screen;
  screen.setNumber("ui.mp_lobby.player_pulse_speed", "2.0");
  UiEventSelectButtons::loadTweakables();
  UiControlEventSelectPlayer card(nullptr);
  auto p = bindTestParts(card, kPlayerNames);
  EXPECT_EQ(p["ready_icon"].overrideName, "TickButton.Selected");
  EXPECT_EQ(p["veto_icon"].overrideName, "TickButton.Cross");
  const struct {
    int32_t points;
    const char* text;
  } cases[] = {{1, "1 lng_point"}, {0, "0 lng_points"}, {2, "2 lng_points"}};
  for (const auto& c : cases) {
    card.setPoints(true, c.points);
    EXPECT_EQ(p["points"].text, c.text);
    EXPECT_FALSE(p["points"].localised);
  }
  card.setPulse(true);
  card.stepPulse(0.25f);
  EXPECT_NEAR(p["glow"].alpha, std::fabs(std::cos(0.5f)), 1e-6f);
  EXPECT_NEAR(p["icon_glow"].alpha, std::fabs(std::cos(0.5f)), 1e-6f);
  card.setPulse(false);
  card.stepPulse(0.1f);
  EXPECT_FALSE(p["glow"].shown());
  card.setPulse(true);
  card.stepPulse(0.0f);
  EXPECT_EQ(p["glow"].alpha, 1.0f) << "restarted at phase 0";
  card.setShown(1);
  EXPECT_FALSE(p["ready_icon"].shown());
  EXPECT_TRUE(p["licence"].shown());
  EXPECT_TRUE(p["glow"].shown()) << "the glow is left as it is";
  card.setColourFrame(0.2f);
  EXPECT_NEAR(p["points_background"].frame, 50.0f / 60.0f, 1e-6f);
  const std::string address(3000, 'a');
  card.setIconFromAddress(true, "Head", "Placeholder", address.c_str());
  EXPECT_EQ(p["icon"].picture, "Placeholder|" + std::string(2047, 'a') + "|128x128") << "the address is cut to its room";
  card.setShown(0);
  for (const auto& part : p.parts) EXPECT_FALSE(part->shown());
}

namespace {
class UiLicencePlace : public UiGlScreen {};
} // namespace

// A marker node reports the screen point where the UI camera draws it (layout space from the
// screen's centre, 1280 x 16/9 units across the default display), the units of touches; a 2D
// licence reports its layout point.
TEST_P(UiLicencePlace, ANodeReportsWhereItIsDrawnAndA2DLicenceItsLayoutPoint) {
  loadElements(w.elementPackage(kUiGlGeneric, {quad(1, 200, -100), quad(2, 200, -100)}));
  auto& licence = control<UiControlEventSelectLicence>(1);
  auto& marker = control<UiControlNode>(2);
  frame();
  const KtVector4* at = marker.getNodeScreenPosition(0, true);
  const KtMatrix4* m = licence.getNodeWorldMatrix(0);
  ASSERT_NE(m, nullptr);
  EXPECT_NEAR(m->col[3].x, 200.0f, 5.0f) << "package units round the place a little";
  EXPECT_NEAR(m->col[3].y, -100.0f, 5.0f);
  EXPECT_NEAR(at->x, 0.5f + m->col[3].x / (1280.0f * 1.7777778f), 1e-4f) << "not x / 1280 from the left edge";
  EXPECT_NEAR(at->y, 0.5f - m->col[3].y / 720.0f, 1e-4f);
}

// A licence drawn by the 3D camera reports the layout point the UI camera draws on the same spot
// of the screen, so the bar moved onto it lands where the licence is seen.
TEST_P(UiLicencePlace, A3DLicenceReportsTheLayoutPointDrawnOnItsSpot) {
  loadElements(w.elementPackage(kUiGlGeneric, {innerQuad(1, 1000, 2000)}));
  auto& licence = control<UiControlEventSelectLicence>(1);
  // 90 degrees high at 16:9, ten units back, looking along -z
  const float viewport[4] = {0, 0, 1, 1};
  ui->setCamera("camera0", viewport, 1.5707964f, 1.7777778f, 1.0f, 100.0f, KtVector4{0, 0, 10, 1}, KtQuaternion{});
  frame();
  KtMatrix4 world;
  ASSERT_NE(licence.getDisplayElement(0), nullptr);
  licence.getDisplayElement(0)->getWorldMatrix(world, 0);
  ASSERT_NEAR(world.col[3].z, 0.0f, 1e-4f);
  const KtMatrix4* m = licence.getNodeWorldMatrix(0);
  ASSERT_NE(m, nullptr);
  // (x, y, 0) projects to (x / (10 x 16/9), y / 10) of the half screen; the UI camera draws
  // 640 x 16/9 units across half the screen and 360 up it: 64 x and 36 y layout units a unit
  EXPECT_GT(world.col[3].x, 0.5f);
  EXPECT_NEAR(m->col[3].x, 64.0f * world.col[3].x, 0.5f) << "not (ndc + 1) / 2 x 1280 from the left edge";
  EXPECT_NEAR(m->col[3].y, 36.0f * world.col[3].y, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Es3, UiLicencePlace, ::testing::Values(3), ktGfxEsName);
