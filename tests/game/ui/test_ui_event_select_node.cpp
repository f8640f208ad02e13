// The event badge's refresh from its logic, and presses on its icon read through the real UI.
#include "ui/controls/ui_event_select_node.h"

#include "support/kt_capture_log.h"
#include "ui_gl_screen.h"
#include "ui_test_parts.h"

namespace {
std::vector<std::string> nodeNames() {
  std::vector<std::string> names = {"anim", "sparkles", "event_text", "time_text", "icon", "lock",
                                    "head", "gloss",    "ring",       "tick",      "tick_icon"};
  for (const char* piece : {"root", "icon", "flash", "flash_icon", "flash2", "flash2_icon"})
    for (int star = 1; star <= 3; ++star) names.push_back("star" + std::to_string(star) + "_" + piece);
  return names;
}

struct NodePair {
  UiControlEventSelectNode control{nullptr};
  UiButtonEventSelectNode logic{nullptr, 7};
  UiTestParts parts = bindTestParts(control, nodeNames());
  NodePair() { logic.setControl(&control); }
};
} // namespace

TEST(UiEventSelectNode, StarsLightByTheCountEarned) {
  NodePair n;
  const struct {
    bool shown;
    uint32_t earned;
    const char* looks;  // per star: '+' on, '-' off; ' ' for root and icon hidden
  } cases[] = {{true, 2, "++-"}, {true, 0, "---"}, {true, 3, "+++"}, {false, 2, "   "}};
  for (const auto& c : cases) {
    n.logic.setStars(c.shown, c.earned);
    n.logic.applyToControl();
    std::string got;
    for (int star = 1; star <= 3; ++star) {
      const std::string s = "star" + std::to_string(star);
      const UiTestPart& icon = n.parts[s + "_icon"];
      EXPECT_EQ(n.parts[s + "_root"].shown(), icon.shown());
      EXPECT_NEAR(icon.frame, 2.0f / 3.0f, 1e-6f);
      got += !icon.shown() ? ' ' : icon.overrideName == "EventStar.On" ? '+' : '-';
    }
    EXPECT_EQ(got, c.looks) << c.shown << " " << c.earned;
  }
}

// Flashes, gloss, tick and texts show what the logic holds, and only after the refresh.
TEST(UiEventSelectNode, TheControlShowsTheLogicsValuesOnRefresh) {
  NodePair n;
  n.logic.setEventNumber(true, 7);
  EXPECT_EQ(n.parts["event_text"].texts, 1) << "binding refreshed once, before the number";
  EXPECT_NE(n.parts["event_text"].text, "7");
  n.logic.applyToControl();
  EXPECT_EQ(n.parts["event_text"].text, "7");
  EXPECT_FALSE(n.parts["event_text"].localised);
  EXPECT_TRUE(n.parts["event_text"].shown());

  n.logic.setStarFlash(1, true, 0.25f);
  n.logic.setStarFlash(3, true, 0.5f);  // no fourth star
  n.logic.setGloss(false);
  n.logic.setTick(true, 0.3f, 0.6f);
  n.logic.timeText = "2:15";
  n.logic.applyToControl();
  EXPECT_TRUE(n.parts["star2_flash"].shown());
  EXPECT_EQ(n.parts["star2_flash2"].frame, 0.25f);
  EXPECT_NEAR(n.parts["star2_flash_icon"].frame, 2.0f / 3.0f, 1e-6f);
  EXPECT_FALSE(n.parts["star3_flash"].shown());
  EXPECT_FALSE(n.parts["gloss"].shown());
  EXPECT_EQ(n.parts["gloss"].overrides, 0) << "an unglossed node keeps its gloss look";
  EXPECT_EQ(n.parts["tick"].alpha, 0.6f);
  EXPECT_TRUE(n.parts["tick_icon"].shown());
  EXPECT_EQ(n.parts["time_text"].text, "2:15");
  n.logic.setGloss(true);
  n.logic.clearStarFlashes();
  n.logic.applyToControl();
  EXPECT_EQ(n.parts["gloss"].overrideName, "LocationFlag.Gloss");
  EXPECT_FALSE(n.parts["star2_flash"].shown());
  n.logic.setLayerRaised(true);
  EXPECT_EQ(n.parts["star3_flash2_icon"].layer, 2);
  EXPECT_EQ(n.parts["star3_flash2"].layer, -1) << "the flashes keep their layer";
}

// The node keeps its own override storage: a second matrix is always there and clearing keeps it.
TEST(UiEventSelectNode, BindingCopiesTheOverrideAndMatrices) {
  UiControlEventSelectNode control(nullptr);
  UiButtonEventSelectNode logic(nullptr, 3);
  KtMatrix4 moved;
  moved.col[3].x = 5.0f;
  logic.setOverrideName("Node.Big");
  logic.setOverrideMatrix(moved);
  logic.setControl(&control);
  EXPECT_STREQ(control.getOverrideName(), "Node.Big");
  control.clearOverrideMatrix();
  ASSERT_NE(control.getOverrideMatrix(), nullptr);
  EXPECT_EQ(control.getOverrideMatrix()->col[3].x, 5.0f);
  KtMatrix4 world;
  world.col[3].x = 9.0f;
  logic.getControlWorldMatrix(world, 0);
  EXPECT_EQ(world.col[3].x, 0.0f) << "identity without an element";
}

TEST(UiEventSelectNode, ATrimmedNodeStaysHiddenAndSaysSoOnce) {
  KtCaptureLog log;
  UiControlEventSelectNode control(nullptr);
  std::vector<std::string> names = nodeNames();
  names[7] = "";  // gloss
  auto parts = bindTestParts(control, names);
  UiButtonEventSelectNode logic(nullptr, 3);
  logic.setControl(&control);
  control.setShown(1);
  logic.setStars(true, 3);
  logic.applyToControl();
  EXPECT_EQ(control.getShown(), 0);
  EXPECT_EQ(parts["star1_icon"].overrides, 0);
  EXPECT_NE(log.text().find("\"gloss\""), std::string::npos) << log.text();
  EXPECT_EQ(log.text().find("gloss"), log.text().rfind("gloss"));
}

namespace {
// The node's icon is a drawn quad in the middle of the screen.
class UiEventSelectNodePress : public UiGlScreen {};
} // namespace

// A frame a character: k down on the icon, o down off it, e lifts, '.' nothing. Each frame's
// answer: '#' the id, 's' selected without a press, '.' neither.
TEST_P(UiEventSelectNodePress, APressOnTheIconSelectsAndItsReleaseAnswersTheId) {
  loadElements(w.elementPackage(kUiGlGeneric, {quad(1)}));
  UiControlEventSelectNode node(nullptr);
  std::vector<std::string> names = nodeNames();
  names[4] = "";
  auto parts = bindTestParts(node, names);
  node.registerChild(KtHash::djb2("icon"), &control<UiControlColour>(1));
  UiButtonEventSelectNode logic(nullptr, 7);
  logic.setControl(&node);
  logic.setShown(true);
  const struct {
    const char* script;
    const char* answers;
  } cases[] = {{"k..e..", ".ss#.."}, {"o..e..", "......"}};
  for (const auto& c : cases) {
    std::string got;
    for (const char* s = c.script; *s != 0; ++s) {
      if (*s == 'k') input.down(0.5f, 0.5f);
      if (*s == 'o') input.down(0.05f, 0.05f);
      if (*s == 'e') input.up();
      frame();
      const int32_t id = logic.update();
      got += id == 7 ? '#' : node.isSelected() ? 's' : '.';
    }
    EXPECT_EQ(got, c.answers) << c.script;
    input.settle();
  }
}

INSTANTIATE_TEST_SUITE_P(Es3, UiEventSelectNodePress, ::testing::Values(3), ktGfxEsName);

namespace {
// Three star icons, each filling a quarter of the screen (top left, top right, bottom left),
// with the package's lit look yellow and its unlit look grey.
class UiEventSelectNodeStars : public UiGlScreen {};
} // namespace

// Read back: the stars earned show the lit look, the others the unlit one.
TEST_P(UiEventSelectNodeStars, TheStarsEarnedShowLit) {
  loadElements(w.elementPackage(kUiGlGeneric, {quad(1, -320, 180), quad(2, 320, 180), quad(3, -320, -180)},
                                {tintedOverride("EventStar.On", 255, 255, 0), tintedOverride("EventStar.Off", 64, 64, 64)}));
  UiControlEventSelectNode node(nullptr);
  std::vector<std::string> names = nodeNames();
  for (std::string& name : names)
    if (name == "star1_icon" || name == "star2_icon" || name == "star3_icon") name = "";
  auto parts = bindTestParts(node, names);
  for (uint32_t star = 1; star <= 3; ++star)
    node.registerChild(KtHash::djb2(("star" + std::to_string(star) + "_icon").c_str()), &control<UiControlMatrix>(star));
  UiButtonEventSelectNode logic(nullptr, 7);
  logic.setControl(&node);
  logic.setShown(true);
  const float where[3][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}};
  const struct {
    uint32_t earned;
    const char* looks;  // per star: '+' yellow, '-' grey
  } cases[] = {{2, "++-"}, {0, "---"}, {3, "+++"}};
  for (const auto& c : cases) {
    logic.setStars(true, c.earned);
    logic.applyToControl();
    frame();
    std::string got;
    for (const auto& at : where) {
      const KtGfxTestColour colour = colourAt(at[0], at[1]);
      got += colour.r > 200 && colour.g > 200 && colour.b < 50 ? '+' : colour.r < 100 && colour.r > 30 && colour.b > 30 ? '-' : '?';
    }
    EXPECT_EQ(got, c.looks) << c.earned << " earned";
  }
}

INSTANTIATE_TEST_SUITE_P(Es3, UiEventSelectNodeStars, ::testing::Values(3), ktGfxEsName);
