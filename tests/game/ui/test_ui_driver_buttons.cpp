// The driver menus' buttons: the energy bar's dots, the driver tile's price and tick, the kart
// tile's trophy, the name plate's arrow and the summary card's picture.
#include "ui/controls/ui_driver_buttons.h"

#include "base/text/kt_hash.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// A child of a driver button: keeps what it is handed.
class DriverPart : public UiControl {
public:
  DriverPart() : UiControl(nullptr) {}
  void setAnimationFrame(float f) override { frame = f; }
  void setText(const char* key, bool localise) override { text = key ? key : "", localised = localise; }
  void setOverrideName(const char* name) override { overrideName = name ? name : ""; }
  float frame = -1.0f;
  std::string text;
  bool localised = true;
  std::string overrideName;
};

// Binds a part under each name; parts[i] for names[i].
template <class Control>
std::vector<std::unique_ptr<DriverPart>> bindDriverParts(Control& control, const std::vector<std::string>& names) {
  std::vector<std::unique_ptr<DriverPart>> parts;
  for (const std::string& name : names) {
    parts.push_back(std::make_unique<DriverPart>());
    control.registerChild(KtHash::djb2(name.c_str()), parts.back().get());
  }
  return parts;
}

std::vector<std::string> energyDotNames() {
  std::vector<std::string> names;
  for (const char* kind : {"on", "off", "gold"})
    for (int n = 1; n <= 5; ++n) names.push_back("dot" + std::to_string(n) + "_" + kind);
  return names;
}
} // namespace

TEST(UiDriverButtons, TheEnergyBarShowsOnOffAndGoldDots) {
  UiControlDriverEnergyBar bar(nullptr);
  auto dots = bindDriverParts(bar, energyDotNames());
  const struct {
    int32_t capacity, energy;
    const char* dots;  // per dot: '1' on, '0' off, 'g' gold, ' ' none; a dot both on and gold shows 'G'
  } cases[] = {{5, 3, "11100"}, {3, 3, "111  "}, {-1, 0, "ggggg"}, {2, 5, "11111"}};
  for (const auto& c : cases) {
    bar.setEnergy(c.capacity, c.energy);
    std::string got;
    for (int n = 0; n < 5; ++n) {
      const bool on = dots[n]->getShown() != 0, off = dots[5 + n]->getShown() != 0, gold = dots[10 + n]->getShown() != 0;
      got += on && gold ? 'G' : on ? '1' : off ? '0' : gold ? 'g' : ' ';
    }
    EXPECT_EQ(got, c.dots) << c.capacity << ", " << c.energy;
  }
  KtCaptureLog log;
  UiControlDriverEnergyBar trimmed(nullptr);
  std::vector<std::string> names = energyDotNames();
  names.pop_back();
  auto some = bindDriverParts(trimmed, names);
  trimmed.setEnergy(5, 3);
  trimmed.setEnergy(5, 4);
  EXPECT_EQ(trimmed.getShown(), 0) << "a bar without its fifteen dots stays hidden";
  EXPECT_EQ(some[0]->getShown(), 0) << "nothing half drawn";
  EXPECT_EQ(log.text().find("dot5_gold"), log.text().rfind("dot5_gold")) << "one line: " << log.text();
  EXPECT_NE(log.text().find("dot5_gold"), std::string::npos);
}

// A price in coins shows the coin and the grouped amount, not localised; kind 2 with nothing to
// pay the pill and " - "; binding copies the tick and the price.
TEST(UiDriverButtons, ADriverTileShowsItsPriceByKind) {
  UiControlButtonDriver tile(nullptr);
  auto p = bindDriverParts(tile, {"button_texture", "button_segment", "button_trophy", "button_tick",
                                  "button_texture_reflection", "button_gem", "button_coin", "button_pill", "button_cost"});
  enum { kTexture, kSegment, kTrophy, kTick, kReflection, kGem, kCoin, kPill, kCost };
  UiButtonDriver driver(nullptr, 1, "Portrait.Max", "Silhouette", "ui//drivers//", "max.tga", false);
  driver.setCost(true, 0, 12500.0f);
  driver.setTickShown(true);
  driver.setControl(&tile);
  EXPECT_EQ(p[kCoin]->getShown() * 100 + p[kGem]->getShown() * 10 + p[kPill]->getShown(), 100);
  EXPECT_EQ(p[kCost]->text, "12 500");
  EXPECT_FALSE(p[kCost]->localised);
  EXPECT_EQ(p[kTick]->getShown(), 1);
  EXPECT_EQ(p[kTexture]->overrideName, "Portrait.Max");
  EXPECT_EQ(p[kReflection]->overrideName, "Portrait.Max");
  driver.setCost(true, 2, 0.0f);
  EXPECT_EQ(p[kPill]->getShown(), 1);
  EXPECT_EQ(p[kCoin]->getShown() + p[kGem]->getShown(), 0);
  EXPECT_EQ(p[kCost]->text, " - ");
  tile.setShown(0);
  EXPECT_EQ(p[kTick]->getShown() + p[kTexture]->getShown() + p[kReflection]->getShown(), 0);
  EXPECT_EQ(p[kCost]->getShown(), 1) << "the price is left as it is";
  driver.setControl(nullptr);
}

TEST(UiDriverButtons, AKartTileShownAgainHidesItsTrophy) {
  UiControlButtonKart tile(nullptr);
  auto p = bindDriverParts(tile, {"button_texture", "button_trophy", "button_tick"});
  UiButtonKart kart(nullptr, 2, "Kart.Rocket", "Silhouette", "ui//karts//", "rocket.tga", false);
  kart.setControl(&tile);
  kart.setTrophyShown(true);
  EXPECT_EQ(p[1]->getShown(), 1);
  tile.setShown(1);
  EXPECT_EQ(p[1]->getShown(), 0);
  EXPECT_EQ(p[0]->getShown(), 1);
  kart.setControl(nullptr);
}

// Open (2) from closed runs the arrow up over a sixth of a second; closing (0) while opening
// reverses from the frame it reached; opening when open changes nothing.
TEST(UiDriverButtons, TheNamePlatesArrowReversesFromWhereItIs) {
  UiControlButtonDriverName plate(nullptr);
  auto p = bindDriverParts(plate, {"button_anim", "button_object", "button_object_left", "button_object_right",
                                   "button_text", "button_arrow", "button_hitbox"});
  UiButtonDriverName name(nullptr, 3, "lng_driver_max", true);
  name.setControl(&plate);
  EXPECT_EQ(name.getHitControl(), p[6].get()) << "only the hitbox reacts";
  name.setArrow(2);
  plate.stepArrow(0.1f);
  EXPECT_FLOAT_EQ(p[5]->frame, 0.1f);
  name.setArrow(0);
  EXPECT_EQ(plate.getArrowState(), UiControlButtonDriverName::kClosing);
  plate.stepArrow(0.05f);
  EXPECT_FLOAT_EQ(p[5]->frame, 0.05f) << "back down from 0.1";
  plate.stepArrow(0.1f);
  EXPECT_EQ(plate.getArrowState(), UiControlButtonDriverName::kClosed);
  EXPECT_EQ(p[5]->frame, 0.0f);
  name.setArrow(2);
  plate.stepArrow(0.5f);
  EXPECT_EQ(plate.getArrowState(), UiControlButtonDriverName::kOpen);
  EXPECT_FLOAT_EQ(p[5]->frame, 1.0f / 6.0f);
  name.setArrow(2);
  EXPECT_EQ(plate.getArrowState(), UiControlButtonDriverName::kOpen) << "already open";
  plate.setSelected(true);
  EXPECT_FLOAT_EQ(p[0]->frame, 1.0f / 6.0f);
  name.setControl(nullptr);
}

// A kind-1 card given an override sets it on "kart_texture" only, and shows the kart picture.
TEST(UiDriverButtons, AKartSummaryCardOverridesOnlyItsKartPicture) {
  UiControlButtonDriverSummary card(nullptr);
  auto p = bindDriverParts(card, {"focus_anim", "panel_anim", "kart_texture", "helmet_texture", "perk_texture", "hitbox"});
  UiButtonDriverSummary summary(nullptr, 4, 1);
  summary.setControl(&card);
  summary.setOverride("Kart.Rocket");
  EXPECT_EQ(p[2]->overrideName, "Kart.Rocket");
  EXPECT_EQ(p[3]->overrideName, "");
  EXPECT_EQ(p[4]->overrideName, "");
  card.setShown(1);
  EXPECT_EQ(p[2]->getShown() * 100 + p[3]->getShown() * 10 + p[4]->getShown(), 100);
  EXPECT_EQ(summary.getHitControl(), p[5].get());
  summary.setControl(nullptr);
}
