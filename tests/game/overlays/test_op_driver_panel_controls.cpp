// op_driver_panel's screen controls under a finger: each answers its result once the panel rests,
// a tap during the panel's animation is not kept, and a finger on a control is the panel's (the
// lists under the panel leave it alone).
#include "overlays/op_driver_panel.h"
#include "popup_test_world.h"

namespace {
class OpDriverPanelControlsTest : public PopupTestWorld {
protected:
  struct Control {
    const char* name;
    int32_t result;
  };
  static constexpr Control kControls[] = {{"name_pill", OP_DriverPanel::kNamePill},
                                          {"main_button", OP_DriverPanel::kMainButton},
                                          {"details_button", OP_DriverPanel::kDetailsToggled},
                                          {"perk_slot_0", OP_DriverPanel::kPerkSlot0},
                                          {"perk_slot_1", OP_DriverPanel::kPerkSlot0 + 1},
                                          {"perk_slot_2", OP_DriverPanel::kPerkSlot2},
                                          {"outfit_area", OP_DriverPanel::kOutfitArea},
                                          {"kart_area", OP_DriverPanel::kKartArea}};
  static constexpr int32_t kCount = sizeof(kControls) / sizeof(kControls[0]);
  static_assert(kCount == OP_DriverPanel::kControls);

  // Control i a square at x = 0.1 i on the top band of the screen.
  void begin() {
    startWithInput();
    for (int32_t i = 0; i < kCount; ++i) bindButton(kControls[i].name, area(i), OverlayPageManager::kDriverPanel);
  }
  static ScreenRect area(int32_t i) { return {0.1f * float(i), 0.0f, 0.1f * float(i) + 0.08f, 0.1f}; }
  OP_DriverPanel& panel() { return *overlay<OP_DriverPanel>(OverlayPageManager::kDriverPanel); }
  void rest() {
    for (int i = 0; i < 20; ++i) step();
  }
};

TEST_F(OpDriverPanelControlsTest, EachControlAnswersItsResultOnceThePanelRests) {
  begin();
  panel().open(15, 0);
  tap(0.14f, 0.05f);
  EXPECT_EQ(panel().pollInput(15), OP_DriverPanel::kNothing) << "coming on: the tap is not kept";
  rest();
  ASSERT_FALSE(panel().isBusy());
  for (int32_t i = 0; i < kCount; ++i) {
    SCOPED_TRACE(kControls[i].name);
    EXPECT_EQ(OP_DriverPanel::controlResult(i), kControls[i].result);
    tap(0.1f * float(i) + 0.04f, 0.05f);
    EXPECT_EQ(panel().pollInput(14), OP_DriverPanel::kNothing) << "another page's poll";
    EXPECT_EQ(panel().pollInput(15), kControls[i].result);
    EXPECT_EQ(panel().pollInput(15), OP_DriverPanel::kNothing) << "answered once";
  }
  tap(0.5f, 0.6f);
  EXPECT_EQ(panel().pollInput(15), OP_DriverPanel::kNothing) << "a tap beside every control";
  EXPECT_EQ(OP_DriverPanel::controlResult(kCount), OP_DriverPanel::kNothing);
}

TEST_F(OpDriverPanelControlsTest, AFingerOnAControlIsThePanelsUntilThePanelGoes) {
  begin();
  panel().open(14, 0);
  rest();
  const struct {
    const char* name;
    float x, y;
    bool under;
  } cases[] = {{"on the main button", 0.14f, 0.05f, true}, {"on the kart area", 0.74f, 0.02f, true},
               {"between controls", 0.09f, 0.05f, false}, {"below the row", 0.14f, 0.5f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // held down: the touch is pressing from the second frame
    touch(KtTouchEvent::kBegan, c.x, c.y);
    step();
    step();
    EXPECT_EQ(panel().isUnderTouch(), c.under);
    touch(KtTouchEvent::kEnded, c.x, c.y);
    step();
    (void)panel().pollInput(14);
  }
  panel().onPageLeaving(7);
  rest();
  touch(KtTouchEvent::kBegan, 0.14f, 0.05f);
  step();
  step();
  EXPECT_FALSE(panel().isUnderTouch()) << "the panel went off";
  touch(KtTouchEvent::kEnded, 0.14f, 0.05f);
  step();
}
} // namespace
