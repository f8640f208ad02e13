// op_help_buttons with its tab-button controls ("CBHB") under a finger: presses on open, enabled
// tabs only, the pressed and disabled looks, the image each kind shows, the goals rule, the
// buttons' tutorial points, the special-event panel's presses, and the row taken away.
#include "overlays/op_help_buttons.h"
#include "popup_test_world.h"
#include "ui/system/ui_flow_manager.h"

#include <memory>
#include <string>
#include <vector>

namespace {
// A tab button a touch inside its rectangle hits; it keeps its alpha.
class TouchedHelpButton : public UiControlHelpButton {
public:
  using UiControlHelpButton::UiControlHelpButton;
  bool hitTest(float x, float y) const override { return area.contains(x, y); }
  void setAlpha(float value) override { alpha = value; }
  ScreenRect area;
  float alpha = -1.0f;
};

// A child that answers a screen position per display, as a tutorial point does.
class PointControl : public MarkerControl {
public:
  using MarkerControl::MarkerControl;
  const KtVector4* getNodeScreenPosition(int32_t display, bool) override { return &at[display & 1]; }
  KtVector4 at[2];
};

const char* const kChildNames[UiControlHelpButton::kChildren] = {"button_texture", "button_background", "button_anim",
                                                                 "tutorial_point", "new_anim"};

class OpHelpButtonControlsTest : public PopupTestWorld {
protected:
  static constexpr int32_t kBound = 6;
  // Tabs open in half a second; six positions bound, position i a square at x = 0.1 i.
  void begin() {
    setNumber("ui.root_transitions.tabIntroStartFrame", "0");
    setNumber("ui.root_transitions.tabIntroEndFrame", "30");
    setNumber("ui.root_transitions.tabIntroSpeed", "1");
    startWithInput();
    for (int32_t i = 0; i < kBound; ++i) {
      const std::string name = "button" + std::to_string(i);
      TouchedHelpButton& button = bindAs<TouchedHelpButton>(name.c_str(), OverlayPageManager::kHelpButtons);
      button.area = {0.1f * float(i), 0.0f, 0.1f * float(i) + 0.08f, 0.1f};
      for (int32_t c = 0; c < UiControlHelpButton::kChildren; ++c) {
        auto child = c == UiControlHelpButton::kTutorialPoint ? std::make_unique<PointControl>(&services)
                                                              : std::make_unique<MarkerControl>(&services);
        if (c == UiControlHelpButton::kTutorialPoint) static_cast<PointControl&>(*child).at[0] = {0.1f * float(i), 0.05f, 0, 1};
        if (c == UiControlHelpButton::kTutorialPoint) static_cast<PointControl&>(*child).at[1] = {0.5f, 0.1f * float(i), 0, 1};
        button.registerChild(KtHash::djb2(kChildNames[c]), child.get());
        children[i][c] = static_cast<MarkerControl*>(child.get());
        owned.push_back(std::move(child));
      }
      buttons[i] = &button;
    }
  }
  OP_HelpButtons& row() { return *overlay<OP_HelpButtons>(OverlayPageManager::kHelpButtons); }
  void show(std::vector<int32_t> kinds) {
    overlays().showHelpButtons(kinds.data(), static_cast<int32_t>(kinds.size()));
  }
  // Down and up on position i; the kind read on the frame the finger lifts.
  int32_t tapPosition(int32_t i) {
    tap(0.1f * float(i) + 0.04f, 0.05f);
    return overlays().getPressedHelpButton();
  }
  // The controls' own update after the overlay's, as the UI runs it.
  void refreshLooks() {
    for (TouchedHelpButton* button : buttons) button->refreshLook();
  }
  MarkerControl& child(int32_t slot, int32_t c) { return *children[slot][c]; }

  TouchedHelpButton* buttons[kBound] = {};
  MarkerControl* children[kBound][UiControlHelpButton::kChildren] = {};
};

TEST_F(OpHelpButtonControlsTest, AFingerPressesOnlyAnOpenEnabledTabAndTheLooksFollow) {
  begin();
  show({1, 2});
  EXPECT_EQ(tapPosition(0), -1) << "the tab is still opening";
  settle();
  ASSERT_EQ(row().getTabState(0), OP_HelpButtons::kOpen);
  EXPECT_EQ(buttons[0]->getButton(), row().getButton(0)) << "the control shows position 0's logic";
  EXPECT_FLOAT_EQ(child(0, UiControlHelpButton::kAnim).frame, 0.5f) << "the tab animation at its end frame";

  // held down: the pressed look on the background; lifted: back, and the kind reported once
  touch(KtTouchEvent::kBegan, 0.04f, 0.05f);
  step();
  step();
  EXPECT_FLOAT_EQ(child(0, UiControlHelpButton::kBackground).frame, UiControlHelpButton::kSelectedFrame);
  touch(KtTouchEvent::kEnded, 0.04f, 0.05f);
  step();
  EXPECT_EQ(overlays().getPressedHelpButton(), 1);
  EXPECT_FLOAT_EQ(child(0, UiControlHelpButton::kBackground).frame, 0.0f);
  step();
  EXPECT_EQ(overlays().getPressedHelpButton(), -1) << "one frame only";

  struct Case {
    const char* name;
    int32_t position;
    bool shopEnabled;
    int32_t seen;
    float shopAlpha;
  } const cases[] = {{"shop", 1, true, 2, 1.0f}, {"shop disabled", 1, false, -1, 0.5f}, {"no tab there", 3, true, -1, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    overlays().setHelpButtonEnabled(2, c.shopEnabled);
    EXPECT_EQ(tapPosition(c.position), c.seen);
    refreshLooks();
    EXPECT_FLOAT_EQ(buttons[1]->alpha, c.shopAlpha);
    EXPECT_FLOAT_EQ(buttons[0]->alpha, 1.0f) << "the back button stays enabled";
  }
  // the backing fade up: a disabled button keeps its full alpha
  overlays().setHelpButtonEnabled(2, false);
  overlays().showBackingFade(9);
  settle();
  refreshLooks();
  EXPECT_FLOAT_EQ(buttons[1]->alpha, 1.0f);
}

TEST_F(OpHelpButtonControlsTest, EachKindShowsItsImageAndGoalsWaitForTheFirstTutorial) {
  begin();
  for (const uint8_t skipped : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(skipped ? "first tutorial done" : "first tutorial not done");
    UiFlowManager::instance()->tutorialsSkipped = skipped;
    show({1, 2, 3, 4, 5, 6});
    settle();
    struct Row {
      int32_t kind;
      const char* overrideName;
      const char* image;
    } const rows[] = {{1, "HelpButton.Back", ""},     {2, "HelpButton.Shop", ""},   {3, "HelpButton.Goals", ""},
                      {4, "HelpButton.Settings", ""}, {5, "HelpButton.Driver", ""}, {6, "DefaultDummy", "debug_construction.tga"}};
    for (int32_t i = 0; i < kBound; ++i) {
      const Row& r = rows[i];
      EXPECT_EQ(row().getButtonId(i), r.kind);
      EXPECT_EQ(child(i, UiControlHelpButton::kTexture).overrideName, r.overrideName) << r.kind;
      const std::string& textures = child(i, UiControlHelpButton::kTexture).textures;
      EXPECT_EQ(textures.substr(textures.rfind('|') + 1), r.image) << r.kind;
      EXPECT_EQ(child(i, UiControlHelpButton::kNewAnim).getShown(), 0) << "no new packs without a player";
      EXPECT_EQ(row().isEnabled(r.kind), r.kind != 3 || skipped != 0) << r.kind;
    }
    // taken away: every tab closed, hidden and unbound, every kind forgotten
    overlays().hideHelpButtons();
    settle();
    for (int32_t i = 0; i < kBound; ++i) {
      EXPECT_EQ(row().getButtonId(i), 0);
      EXPECT_EQ(row().getButton(i)->getControl(), nullptr);
      for (int32_t c = 0; c < UiControlHelpButton::kChildren; ++c) EXPECT_EQ(child(i, c).getShown(), 0) << i << " " << kChildNames[c];
    }
  }
  UiFlowManager::instance()->tutorialsSkipped = 0;
}

// A page asking for back alone (the lobby) shows one tab: the positions it did not ask for stay
// hidden from the row's first showing on, and a position closed later hides once its tab is shut.
TEST_F(OpHelpButtonControlsTest, OnlyThePositionsAskedForShow) {
  begin();
  show({1});
  settle();
  EXPECT_EQ(child(0, UiControlHelpButton::kTexture).getShown(), 1);
  for (int32_t i = 1; i < kBound; ++i)
    for (int32_t c = 0; c < UiControlHelpButton::kChildren; ++c) EXPECT_EQ(child(i, c).getShown(), 0) << i << " " << kChildNames[c];
  show({1, 2});
  settle();
  EXPECT_EQ(child(1, UiControlHelpButton::kTexture).getShown(), 1);
  show({1});
  settle();
  EXPECT_EQ(child(1, UiControlHelpButton::kTexture).getShown(), 0) << "closed again";
  EXPECT_EQ(child(0, UiControlHelpButton::kTexture).getShown(), 1);
}

TEST_F(OpHelpButtonControlsTest, AButtonsScreenPositionIsItsTutorialPointOnThatDisplay) {
  begin();
  PointControl& special = bindAs<PointControl>("special_event_timer_tutorial_point", OverlayPageManager::kHelpButtons);
  special.at[0] = {0.9f, 0.9f, 0, 1};
  show({1, 2});
  settle();
  struct Case {
    int32_t kind, display;
    const KtVector4* expected;
  } const cases[] = {{1, 0, &static_cast<PointControl&>(child(0, UiControlHelpButton::kTutorialPoint)).at[0]},
                     {2, 1, &static_cast<PointControl&>(child(1, UiControlHelpButton::kTutorialPoint)).at[1]},
                     {4, 0, nullptr},
                     {7, 0, &special.at[0]}};
  for (const Case& c : cases) EXPECT_EQ(overlays().getHelpButtonScreenPosition(c.kind, c.display), c.expected) << c.kind << " on " << c.display;
  EXPECT_EQ(special.getShown(), 1) << "shown while the row is on";
}

TEST_F(OpHelpButtonControlsTest, ATapOnTheSpecialEventPanelAnswersItsKindWhileThePanelStaysHidden) {
  begin();
  MarkerControl& panel = bindAs<MarkerControl>("special_event_timer", OverlayPageManager::kHelpButtons);
  panel.area = {0.8f, 0.8f, 1.0f, 1.0f};
  show({1});
  settle();
  touch(KtTouchEvent::kBegan, 0.9f, 0.9f);
  step();
  EXPECT_EQ(overlays().getPressedHelpButton(), -1) << "a finger down arms the panel";
  touch(KtTouchEvent::kEnded, 0.9f, 0.9f);
  step();
  EXPECT_EQ(overlays().getPressedHelpButton(), OP_HelpButtons::kSpecialEventTimer);
  EXPECT_EQ(panel.getShown(), 0);
  tap(0.5f, 0.5f);
  EXPECT_EQ(overlays().getPressedHelpButton(), -1) << "a tap elsewhere";
}
} // namespace
