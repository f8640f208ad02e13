// The button variants' children and looks: the standard pressed frames, a disabled plain button
// held at 0.5, the small button's pressed frames and its required hitbox, the controls button's
// icons and second-display children, the toggle's options, the multi-icon button's extra icons
// and the perk button's slot.
#include "ui/controls/ui_button_variants.h"

#include "base/text/kt_hash.h"
#include "support/kt_capture_log.h"
#include "ui_test_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// A child a variant binds: it keeps what it is handed.
class ChildProbe : public UiControl {
public:
  ChildProbe() : UiControl(nullptr) {}
  void setAnimationFrame(float f) override { frame = f; }
  void setText(const char* key, bool localise) override { text = key, localised = localise; }
  void setDrawLayer(int32_t l) override { layer = l; }
  void setOverrideName(const char* name) override { overrideName = name; }
  void setAlpha(float a) override { alpha = a; }
  void setIconShown(bool shown) override { iconShown = shown ? 1 : 0; }
  void setPerk(const PerkDescription* p, bool showEmptyTitle) override { perk = p, emptyTitle = showEmptyTitle, perkSet = true; }
  float frame = -1.0f;
  const char* text = nullptr;
  bool localised = false;
  int32_t layer = -1;
  const char* overrideName = nullptr;
  float alpha = -1.0f;
  int iconShown = -1;
  const PerkDescription* perk = nullptr;
  bool emptyTitle = false;
  bool perkSet = false;
};

// Binds a probe under each name; probes[i] for names[i].
template <class Control>
std::vector<std::unique_ptr<ChildProbe>> bindProbes(Control& control, const std::vector<const char*>& names) {
  std::vector<std::unique_ptr<ChildProbe>> probes;
  for (const char* name : names) {
    probes.push_back(std::make_unique<ChildProbe>());
    control.registerChild(KtHash::djb2(name), probes.back().get());
  }
  return probes;
}
} // namespace

// Text, plain, standard and toggle draw the standard pressed look: 0.25 selected, 0 not, 0.5
// whenever the bound button is disabled.
TEST(UiButtonVariants, TheStandardLooksPressAtAQuarterAndShowHalfWhileDisabled) {
  const struct {
    bool enabled, selected;
    float frame;
  } looks[] = {{true, true, 0.25f}, {true, false, 0.0f}, {false, true, 0.5f}, {false, false, 0.5f}};
  for (const auto& look : looks) {
    UiButton button(nullptr, 3);
    button.setEnabled(look.enabled);
    UiControlButtonText text(nullptr);
    button.setControl(&text);
    text.setSelected(look.selected);
    EXPECT_EQ(text.getAnimationFrame(), look.frame) << "text " << look.enabled << look.selected;
    UiControlButtonStandard standard(nullptr);
    auto probes = bindProbes(standard, {"button_anim", "button_text", "button_object", "button_object_left",
                                        "button_object_right", "button_highlight"});
    button.setControl(&standard);
    standard.setSelected(look.selected);
    for (const auto& probe : probes) EXPECT_EQ(probe->frame, look.frame) << "standard, every child";
    UiControlButtonToggle toggle(nullptr);
    auto toggleProbes = bindProbes(toggle, {"button_title", "button_data"});
    button.setControl(&toggle);
    toggle.setSelected(look.selected);
    EXPECT_EQ(toggleProbes[1]->frame, look.frame) << "toggle";
    button.setControl(nullptr);
  }
}

// A plain button bound to a disabled logic shows frame 0.5 on both children on every frame,
// whatever the touches; its layer puts the object at n and the text above.
TEST(UiButtonVariants, APlainButtonBoundToADisabledLogicStaysAtHalfWhateverTheTouches) {
  UiTestScreen screen;
  UiControlButtonPlain plain(nullptr);
  auto probes = bindProbes(plain, {"button_text", "button_object"});
  UiButton button(nullptr, 5, "lng_go", true);
  button.setEnabled(false);
  button.setControl(&plain);
  EXPECT_STREQ(probes[0]->text, "lng_go");
  for (const char step : std::string("dmu.")) {
    if (step == 'd') screen.down(0.5f, 0.5f);
    if (step == 'm') screen.move(0.9f, 0.5f);
    if (step == 'u') screen.up();
    screen.frame();
    (void)button.update();
    plain.update(KtUIFrameRecord());
    for (const auto& probe : probes) EXPECT_EQ(probe->frame, 0.5f) << step;
  }
  plain.setDrawLayer(10);
  EXPECT_EQ(probes[1]->layer, 10);
  EXPECT_EQ(probes[0]->layer, 11);
  button.setControl(nullptr);
}

// The small button's press frames are a sixth; while disabled its material keeps that frame and
// the control is half transparent. Without a "hitbox" in its package it stays hidden, logged once.
TEST(UiButtonVariants, ASmallButtonPressesASixthAndNeedsItsHitbox) {
  UiControlButtonSmall small(nullptr);
  auto probes = bindProbes(small, {"press_anim", "material_anim", "hitbox"});
  UiButton button(nullptr, 6);
  button.setControl(&small);
  EXPECT_EQ(button.getHitControl(), nullptr) << "a hitbox without an element is no hit area";
  small.setSelected(true);
  EXPECT_FLOAT_EQ(probes[0]->frame, 1.0f / 6.0f);
  EXPECT_FLOAT_EQ(probes[1]->frame, 1.0f / 6.0f);
  small.setSelected(false);
  EXPECT_EQ(probes[0]->frame, 0.0f);
  button.setEnabled(false);
  small.setSelected(false);
  EXPECT_FLOAT_EQ(probes[1]->frame, 1.0f / 6.0f) << "disabled: the material shows pressed";
  EXPECT_EQ(probes[0]->frame, 0.0f);
  small.setOverrideName("Icon.Gear");
  EXPECT_STREQ(probes[1]->overrideName, "Icon.Gear");
  button.setControl(nullptr);

  KtCaptureLog log;
  UiControlButtonSmall trimmed(nullptr);
  auto two = bindProbes(trimmed, {"press_anim", "material_anim"});
  UiButton first(nullptr, 7), second(nullptr, 8);
  first.setControl(&trimmed);
  EXPECT_EQ(trimmed.getShown(), 0) << "hidden without its hitbox";
  first.setControl(nullptr);
  second.setControl(&trimmed);
  EXPECT_EQ(log.text().find("hitbox"), log.text().rfind("hitbox")) << "one line per control: " << log.text();
  EXPECT_NE(log.text().find("hitbox"), std::string::npos);
  second.setControl(nullptr);
}

// Flipped shows "icon_flip" for "icon"; the second display's output hides both icons and shows
// the three "nto_" children with their text; showing the control again restores the icons by
// the flipped flag and hides the "nto_" children. Binding copies the logic's values.
TEST(UiButtonVariants, TheControlsButtonSwapsItsIconsAndShowsTheSecondDisplaysChildren) {
  UiControlButtonControls controls(nullptr);
  auto p = bindProbes(controls, {"background", "icon", "icon_flip", "text", "nto_icon", "nto_off_icon", "nto_text"});
  enum { kBackground, kIcon, kIconFlip, kText, kNtoIcon, kNtoOffIcon, kNtoText };
  UiButtonControls button(nullptr, 9, "lng_steer", "Controls.Back", "Controls.Tilt", true);
  button.setControl(&controls);
  EXPECT_STREQ(p[kBackground]->overrideName, "Controls.Back");
  EXPECT_STREQ(p[kIcon]->overrideName, "Controls.Tilt");
  EXPECT_STREQ(p[kIconFlip]->overrideName, "Controls.Tilt");
  EXPECT_STREQ(p[kText]->text, "lng_steer");
  EXPECT_EQ(p[kIcon]->getShown(), 0);
  EXPECT_EQ(p[kIconFlip]->getShown(), 1) << "flipped";
  button.setNativeTvOutput(true);
  EXPECT_EQ(p[kIcon]->getShown() + p[kIconFlip]->getShown(), 0) << "both icons hidden";
  for (int child : {kNtoIcon, kNtoOffIcon, kNtoText}) EXPECT_EQ(p[child]->getShown(), 1) << child;
  EXPECT_STREQ(p[kNtoText]->text, "lng_controls_native_tv_active");
  EXPECT_TRUE(p[kNtoText]->localised);
  controls.setShown(1);
  EXPECT_EQ(p[kIconFlip]->getShown(), 1) << "shown again: the icon by the flipped flag";
  EXPECT_EQ(p[kIcon]->getShown(), 0);
  for (int child : {kNtoIcon, kNtoOffIcon, kNtoText}) EXPECT_EQ(p[child]->getShown(), 0) << child;
  button.setIconAlpha(0.25f);
  for (int child : {kIcon, kIconFlip, kText}) EXPECT_EQ(p[child]->alpha, 0.25f) << child;
  controls.setDrawLayer(4);
  const int32_t layers[7] = {4, 5, 5, 5, 6, 6, 7};
  for (int child = 0; child < 7; ++child) EXPECT_EQ(p[child]->layer, layers[child]) << child;
  controls.setShown(0);
  for (const auto& probe : p) EXPECT_EQ(probe->getShown(), 0);
  button.setControl(nullptr);
}

// Three options step forward 1, 2, 0, 1 and back from 0 to 2, 1, 0; setIndex past the end keeps
// the index but shows the option again; a shorter list resets an index past its end to 0.
TEST(UiButtonVariants, TheToggleStepsThroughItsOptionsAndKeepsItsIndexInRange) {
  static const char* const kThree[3] = {"lng_easy", "lng_medium", "lng_hard"};
  static const char* const kTwo[2] = {"lng_off", "lng_on"};
  UiControlButtonToggle control(nullptr);
  auto p = bindProbes(control, {"button_title", "button_data"});
  UiButtonToggle toggle(nullptr, 4, "lng_difficulty", kThree, 3, true, true);
  toggle.setControl(&control);
  EXPECT_STREQ(p[0]->text, "lng_difficulty");
  EXPECT_STREQ(p[1]->text, "lng_easy") << "binding shows the current option";
  std::string forward, back;
  for (int i = 0; i < 4; ++i) toggle.stepForward(), forward += std::to_string(toggle.getIndex());
  EXPECT_EQ(forward, "1201");
  toggle.setIndex(0);
  for (int i = 0; i < 4; ++i) toggle.stepBack(), back += std::to_string(toggle.getIndex());
  EXPECT_EQ(back, "2102");
  toggle.setIndex(2);
  p[1]->text = nullptr;
  toggle.setIndex(3);
  EXPECT_EQ(toggle.getIndex(), 2) << "past the end: kept";
  EXPECT_STREQ(p[1]->text, "lng_hard") << "and shown again";
  toggle.setOptions(kTwo, 2, false);
  EXPECT_EQ(toggle.getIndex(), 0) << "a shorter list resets it";
  EXPECT_STREQ(p[1]->text, "lng_off");
  EXPECT_FALSE(p[1]->localised);
  UiButtonToggle empty(nullptr, 5, "lng_none", nullptr, 0, true, true);
  empty.stepForward();
  EXPECT_EQ(empty.getCurrentOption(), nullptr);
  toggle.setControl(nullptr);
}

// A null icon 1 or 2 override hides that icon, a name shows it with that override; showing the
// control shows all four alike. Binding copies the logic's icon, lock and extra icons.
TEST(UiButtonVariants, TheMultiIconButtonShowsAnExtraIconOnlyWithAName) {
  UiControlButtonMultiIcon control(nullptr);
  auto p = bindProbes(control, {"icon", "lock", "icon1", "icon2"});
  UiButtonMultiIcon button(nullptr, 11, "Kart.Icon", true, false, 77);
  button.setIcon1Override("Badge.New");
  button.setControl(&control);
  EXPECT_STREQ(p[0]->overrideName, "Kart.Icon");
  EXPECT_EQ(p[1]->getShown(), 1) << "the lock";
  EXPECT_EQ(p[2]->getShown(), 1);
  EXPECT_STREQ(p[2]->overrideName, "Badge.New");
  EXPECT_EQ(p[3]->getShown(), 0) << "no name: hidden";
  button.setIcon1Override(nullptr);
  EXPECT_EQ(p[2]->getShown(), 0);
  control.setShown(1);
  for (const auto& probe : p) EXPECT_EQ(probe->getShown(), 1) << "all alike; the page applies lock and icons again";
  EXPECT_EQ(button.getUserValue(), 77);
  button.setControl(nullptr);
}

// An id the perk database lacks gives the empty slot; binding hands the perk, its title flag and
// then the lock to the "perk" child.
TEST(UiButtonVariants, APerkButtonHandsItsPerkAndLockToItsSlot) {
  UiControlButtonPerk control(nullptr);
  auto p = bindProbes(control, {"perk"});
  UiButtonPerk button(nullptr, 12, 0xDEADu);
  EXPECT_EQ(button.getPerk(), nullptr);
  button.setLocked(true);
  button.setControl(&control);
  EXPECT_TRUE(p[0]->perkSet);
  EXPECT_EQ(p[0]->perk, nullptr) << "the empty slot";
  EXPECT_FALSE(p[0]->emptyTitle);
  EXPECT_EQ(p[0]->iconShown, 1) << "locked";
  button.setPerkById(0xBEEFu, true);
  EXPECT_TRUE(p[0]->emptyTitle);
  control.setDrawLayer(9);
  EXPECT_EQ(p[0]->layer, 9);
  button.setControl(nullptr);
}
