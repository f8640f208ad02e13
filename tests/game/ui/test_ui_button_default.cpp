// The default prefab button: the style table's looks, the price bar, the short body, the pressed
// frames, the glint's sweeps, the looping label, and packages or styles it cannot draw.
#include "ui/controls/ui_button_default.h"

#include "ui/common/ui_common.h"

#include "base/text/kt_hash.h"
#include "support/kt_capture_log.h"
#include "ui_test_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// One of the prefab's children: keeps what it is handed.
class PrefabPart : public UiControl {
public:
  PrefabPart() : UiControl(nullptr) {}
  void setAnimationFrame(float f) override { frame = f; }
  void setText(const char* key, bool localise) override { text = key ? key : "", localised = localise; }
  void setOverrideName(const char* name) override { overrideName = name ? name : ""; }
  void setDrawLayer(int32_t l) override { layer = l; }
  float frame = -1.0f;
  std::string text;
  bool localised = false;
  std::string overrideName;
  int32_t layer = -1;
};

class RecordingPrefab : public UiControlButtonDefault {
public:
  RecordingPrefab() : UiControlButtonDefault(nullptr) {}
  void setAlpha(float a) override { alpha = a; }
  float alpha = -1.0f;
};

using C = UiControlButtonDefault;

class UiButtonDefaultTest : public ::testing::Test {
protected:
  UiButtonDefaultTest() {
    const std::pair<const char*, const char*> values[] = {
        {"ui.buttons.pressedFrame", "6"},          {"ui.buttons.objectPressedBlueFrame", "18"},
        {"ui.buttons.objectPressedGreenFrame", "12"}, {"ui.buttons.textGreenFrame", "24"},
        {"ui.buttons.textBlueFrame", "30"},        {"ui.buttons.textDefaultFrame", "3"},
        {"ui.buttons.disabledAlpha", "0.4"},       {"ui.buttons.effectFrequency", "2"},
        {"ui.buttons.effectStartFrame", "6"},      {"ui.buttons.effectEndFrame", "30"},
        {"ui.buttons.effectSpeed", "1"},           {"ui.buttons.textLargeEndFrame", "60"},
        {"ui.buttons.textLargeSpeed", "1"}};
    for (const auto& [name, text] : values) screen.setNumber(name, text);
    UiButtonDefault::loadTweakables();
    for (int32_t i = 0; i < C::kChildren; ++i) parts.push_back(std::make_unique<PrefabPart>());
  }
  // Binds every child but those listed.
  void bindParts(UiControlButtonDefault& control, std::vector<int32_t> missing = {}) {
    static const char* const kNames[C::kChildren] = {
        "button_hitbox", "button_anim", "button_text_anim", "button_text", "button_text_buy", "button_text_price",
        "button_text_large_anim", "button_text_large", "button_text_short", "button_object", "button_object_left",
        "button_object_right", "button_short_object", "button_short_object_left", "button_short_object_right",
        "button_object_flag_right", "button_object_flag_left", "button_object_cost_nub", "button_object_cost_middle",
        "button_object_cost_end", "button_object_gem_icon", "button_object_coin_icon", "button_glint",
        "button_glint_object1", "button_glint_object2", "button_flare", "button_flare_object", "button_stars",
        "button_gems", "button_facebook", "button_generic_icon"};
    for (int32_t i = 0; i < C::kChildren; ++i)
      if (std::find(missing.begin(), missing.end(), i) == missing.end())
        control.registerChild(KtHash::djb2(kNames[i]), parts[i].get());
  }
  bool shown(int32_t child) const { return parts[child]->getShown() != 0; }
  // The children of the list that are shown, as their indices.
  std::string shownOf(std::initializer_list<int32_t> children) const {
    std::string out;
    for (int32_t c : children) out += shown(c) ? std::to_string(c) + " " : "";
    return out;
  }

  UiTestScreen screen;  // the game values
  std::vector<std::unique_ptr<PrefabPart>> parts;
  RecordingPrefab control;
};
} // namespace

TEST_F(UiButtonDefaultTest, EachStyleDrawsItsColourOverrideAndBadge) {
  bindParts(control);
  const struct {
    int32_t style;
    bool highlight, enabled;
    const char* override;
    float text;  // frame of the label
    const char* badges;  // stars 27, gems 28, social 29
  } cases[] = {{5, false, true, "Buttons.Green", 0.4f, ""},
               {5, true, true, "Buttons.GreenHighlight", 0.4f, ""},
               {0, true, true, "Buttons.Standard", 0.05f, ""},
               {6, false, true, "Buttons.Red", 0.0f, ""},
               {3, false, true, "Buttons.GemsBuy", 0.5f, "28 "},
               {1, false, true, "Buttons.StarsBuy", 0.0f, "27 "},
               {9, false, true, "Buttons.Facebook", 0.5f, "29 "},
               {9, false, false, "Buttons.Disabled", 0.05f, ""}};
  for (const auto& c : cases) {
    UiButtonDefault button(nullptr, 1, c.style, "lng_fe_confirm", true, false, false);
    button.setHighlight(c.highlight);
    button.setEnabled(c.enabled);
    button.setControl(&control);
    for (int32_t i : {C::kObject, C::kObjectLeft, C::kObjectRight}) EXPECT_EQ(parts[i]->overrideName, c.override) << c.style;
    EXPECT_EQ(shownOf({C::kStars, C::kGems, C::kFacebook}), c.badges) << c.style;
    EXPECT_TRUE(shown(C::kText)) << c.style;
    EXPECT_EQ(parts[C::kText]->text, "lng_fe_confirm");
    EXPECT_FLOAT_EQ(parts[C::kText]->frame, c.text) << c.style;
    EXPECT_FLOAT_EQ(control.alpha, c.enabled ? 1.0f : 0.4f) << c.style;
    button.setControl(nullptr);
  }
}

// Style 2 with a price: the coin and the cost bar, the buy text and the price; disabled, the bar
// and icons go, the texts stay, the body is disabled.
TEST_F(UiButtonDefaultTest, APriceButtonShowsItsCoinAndPriceAndDisabledOnlyItsTexts) {
  bindParts(control);
  UiButtonDefault button(nullptr, 1, 2, "lng_buy", true, false, false);
  button.setPrice(250.0f, 0);
  button.setControl(&control);
  EXPECT_EQ(shownOf({C::kCostNub, C::kCostMiddle, C::kCostEnd, C::kGemIcon, C::kCoinIcon}), "17 18 19 21 ");
  EXPECT_EQ(shownOf({C::kText, C::kTextBuy, C::kTextPrice, C::kFlagRight, C::kFlagLeft}), "4 5 ");
  EXPECT_EQ(parts[C::kTextPrice]->text, "250");
  EXPECT_FALSE(parts[C::kTextPrice]->localised);
  button.setEnabled(false);
  EXPECT_EQ(shownOf({C::kCostNub, C::kCostMiddle, C::kCostEnd, C::kGemIcon, C::kCoinIcon}), "");
  EXPECT_EQ(shownOf({C::kTextBuy, C::kTextPrice}), "4 5 ");
  EXPECT_EQ(parts[C::kObject]->overrideName, "Buttons.Disabled");
  EXPECT_FLOAT_EQ(control.alpha, 0.4f);
  button.setPrice(12500.0f, 0);
  EXPECT_EQ(std::strlen(button.getPriceText()), 4u) << button.getPriceText() << ": cut to four";
  button.setControl(nullptr);
}

// The shop's buy button turns a disabled confirm button into the coin or gem price button; a
// currency the shop does not sell for changes only the label.
TEST_F(UiButtonDefaultTest, TheShopsBuyButtonTakesTheCurrencysPriceLook) {
  bindParts(control);
  const struct {
    int32_t currency;
    int32_t style;
    bool enabled;
    const char* icons;  // gem 20, coin 21
    const char* price;
  } cases[] = {{0, 2, true, "21 ", "250"}, {1, 4, true, "20 ", "250"}, {3, 5, false, "", ""}};
  for (const auto& c : cases) {
    UiButtonDefault button(nullptr, 1, 5, "lng_fe_confirm", true, false, false);
    button.setEnabled(false);
    button.setControl(&control);
    UiCommon::setBuyButton(button, "lng_buy_driver", 250.0f, c.currency, 3);
    EXPECT_EQ(button.getStyle(), c.style) << c.currency;
    EXPECT_EQ(button.isEnabled(), c.enabled) << c.currency;
    EXPECT_EQ(shownOf({C::kGemIcon, C::kCoinIcon}), c.icons) << c.currency;
    EXPECT_STREQ(button.getPriceText(), c.price) << c.currency;
    EXPECT_STREQ(button.getTextKey(), "lng_buy_driver");
    EXPECT_TRUE(button.isTextLocalised());
    button.setControl(nullptr);
  }
}

// Style 10 draws the short body and label while enabled, the long ones when not; style 8 shows
// both flags and loops the large label; a null generic icon name hides the icon.
TEST_F(UiButtonDefaultTest, TheShortAndFlaggedStylesPickTheirBodiesAndLabels) {
  bindParts(control);
  UiButtonDefault shortButton(nullptr, 1, 10, "lng_share", true, false, false);
  shortButton.setControl(&control);
  EXPECT_EQ(shownOf({C::kObject, C::kShortObject, C::kShortObjectLeft, C::kShortObjectRight}), "12 13 14 ");
  EXPECT_EQ(shownOf({C::kText, C::kTextShort}), "8 ");
  shortButton.setEnabled(false);
  EXPECT_EQ(shownOf({C::kObject, C::kObjectLeft, C::kObjectRight, C::kShortObject}), "9 10 11 ");
  EXPECT_EQ(shownOf({C::kText, C::kTextShort}), "3 ");
  shortButton.setGenericIcon(nullptr, "Silhouette", "ui//", "icon.tga");
  EXPECT_FALSE(shown(C::kGenericIcon));
  shortButton.setControl(nullptr);

  UiButtonDefault flagged(nullptr, 2, 8, "lng_race", true, false, false);
  flagged.setControl(&control);
  EXPECT_EQ(shownOf({C::kFlagRight, C::kFlagLeft, C::kTextLargeAnim, C::kTextLarge, C::kText}), "15 16 6 7 ");
  KtUIFrameRecord frame;
  frame.frameTime = 0.25f;
  for (int i = 0; i < 5; ++i) control.update(frame);
  EXPECT_FLOAT_EQ(parts[C::kTextLargeAnim]->frame, 0.25f) << "1.25 s at speed 1 loops past 1.0";
  flagged.setControl(nullptr);
}

// Pressing a style-3 button poses the pressed body and the blue pressed object; letting go the
// unpressed ones.
TEST_F(UiButtonDefaultTest, PressingPosesThePressedBodyAndTheColoursObjectFrame) {
  bindParts(control);
  UiButtonDefault button(nullptr, 1, 3, "lng_gems", true, false, false);
  button.setControl(&control);
  control.setSelected(true);
  EXPECT_FLOAT_EQ(parts[C::kAnim]->frame, 0.1f);
  EXPECT_FLOAT_EQ(parts[C::kObject]->frame, 0.3f);
  control.setSelected(false);
  EXPECT_FLOAT_EQ(parts[C::kAnim]->frame, 0.0f);
  EXPECT_FLOAT_EQ(parts[C::kObject]->frame, 0.0f);
  button.setControl(nullptr);
}

// With the glint on, a sweep starts after effectFrequency seconds at effectStartFrame, runs to
// effectEndFrame and hides its children at the end; the next starts effectFrequency later.
TEST_F(UiButtonDefaultTest, TheGlintSweepsEveryEffectFrequencySeconds) {
  bindParts(control);
  UiButtonDefault button(nullptr, 1, 5, "lng_go", true, true, false);
  button.setControl(&control);
  KtUIFrameRecord frame;
  frame.frameTime = 0.1f;
  std::string timeline;  // a character every 0.1 s: '-' glint hidden, 's' sweeping
  for (int i = 0; i < 50; ++i) {
    control.update(frame);
    const bool sweeping = control.isSweeping();
    timeline += sweeping ? 's' : '-';
    EXPECT_EQ(shown(C::kGlint) && shown(C::kFlare), sweeping) << i;
  }
  EXPECT_EQ(timeline.find('s'), 19u) << "after 2 s: " << timeline;
  EXPECT_EQ(timeline.substr(19, 5), "ssss-") << "frames 0.1 to 0.5 at speed 1, then it ends";
  EXPECT_EQ(timeline.find('s', 23), 43u) << "2 s after the end: " << timeline;
  button.setControl(nullptr);
}

// A package without some of the 31 children leaves the control hidden with one line; a style
// outside 0-12 draws as style 0 with a line.
TEST_F(UiButtonDefaultTest, ATrimmedPackageHidesTheControlAndAnUnknownStyleDrawsAsZero) {
  KtCaptureLog log;
  bindParts(control, {C::kFlare, C::kGenericIcon});
  UiButtonDefault button(nullptr, 1, 5, "lng_go", true, true, false);
  button.setControl(&control);
  EXPECT_EQ(control.getShown(), 0);
  button.setHighlight(true);
  KtUIFrameRecord frame;
  frame.frameTime = 3.0f;
  control.update(frame);
  EXPECT_NE(log.text().find("button_flare"), std::string::npos) << log.text();
  EXPECT_EQ(log.text().find("UiControlButtonDefault"), log.text().rfind("UiControlButtonDefault")) << "once";
  button.setControl(nullptr);

  UiButtonDefault odd(nullptr, 2, 13, "lng_go", true, false, false);
  EXPECT_EQ(odd.getStyle(), 0);
  EXPECT_TRUE(log.contains("style 13")) << log.text();
}
