// The play-assist controls: the three types registered when the UI starts, a slot that reports
// presses only while equipped, the equip and unequip animation on one timeline split between
// the icon and the slot, the price label's three looks and the list entry's icon kept shown.
#include "frontend/menu_page_manager.h"
#include "frontend/ui_play_assist_controls.h"
#include "../ui/ui_test_parts.h"
#include "../ui/ui_test_screen.h"

#include "support/kt_failing_pool.h"
#include "ui/kt_ui_system.h"
#include "world/kt_property_store.h"
#include "world/ui/kt_ui_module.h"

#include <string>
#include <vector>

namespace {
const std::vector<std::string> kSlotParts = {"slot_anim", "icon_anim", "highlight", "icon", "icon_highlight"};
const std::vector<std::string> kCostParts = {"free_text", "cost_text", "star_icon"};

// A slot every touch lands on.
class TouchedSlot : public UiControlButtonPlayAssist {
public:
  TouchedSlot() : UiControlButtonPlayAssist(nullptr) {}
  bool hitTest(float, float) const override { return true; }
};

TEST(UiPlayAssistControlsRegistry, TheThreeControlTypesRegisterWhenTheUiStarts) {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtPropertyStore store{&pool};
  KtUIModule module;
  KtUIModule::Pools pools{&pool, &pool, nullptr, nullptr};
  KtUIModule::Partners partners;
  partners.properties = &store;
  ASSERT_EQ(module.initialiseWith(pools, partners), 0);
  {
    MenuPageManager manager(nullptr, &module, &pool);
    ASSERT_EQ(manager.createPages(), 0);
    manager.onUiInit();
    const struct {
      uint32_t code;
      const char* name;
    } types[] = {{ktUITypeCode("CBPA"), "UiControlButtonPlayAssist"},
                 {ktUITypeCode("CPAC"), "UiControlPlayAssistCost"},
                 {ktUITypeCode("CPAL"), "UiControlButtonPlayAssistList"}};
    for (const auto& t : types) {
      KtUINodeFactory* factory = module.getUISystem()->getNodeFactories()->findFactory(t.code);
      ASSERT_NE(factory, nullptr) << t.name;
      auto* node = static_cast<KtUINodeBase*>(factory->create());
      ASSERT_NE(node, nullptr);
      EXPECT_STREQ(node->getClassName(), t.name);
      factory->destroy(node);
    }
    manager.destroyPages();
  }
  (void)module.shutdown();
}

class UiPlayAssistSlot : public ::testing::Test {
protected:
  void SetUp() override {
    parts = bindTestParts(control, kSlotParts);
    button.setControl(&control);
  }
  void TearDown() override { button.setControl(nullptr); }
  // The equip and unequip times, read again by the slot.
  void durations(const char* equip, const char* unequip) {
    screen.setNumber("ui.mp_buy_modifiers.equip_duration", equip);
    screen.setNumber("ui.mp_buy_modifiers.unequip_duration", unequip);
    button.loadTweakables();
  }
  // A tap on the slot: what the slot's poll answered on the release.
  int32_t tapAnswer() {
    screen.down(0.5f, 0.5f);
    screen.frame();
    (void)button.update();
    screen.up();
    screen.frame();
    return button.update();
  }

  UiTestScreen screen;
  TouchedSlot control;
  UiButtonPlayAssist button{nullptr, 0, 1};
  UiTestParts parts;
};
} // namespace

TEST_F(UiPlayAssistSlot, OnlyAnEquippedSlotReportsAPressEvenWhenTouched) {
  const struct {
    int32_t state;
    int32_t answer;
  } cases[] = {{UiButtonPlayAssist::kEmpty, -1},
               {UiButtonPlayAssist::kEquipping, -1},
               {UiButtonPlayAssist::kEquipped, 0},
               {UiButtonPlayAssist::kUnequipping, -1}};
  for (const auto& c : cases) {
    button.setSlotState(c.state);
    EXPECT_EQ(tapAnswer(), c.answer) << "state " << c.state;
    EXPECT_EQ(button.getSlotState(), c.state) << "polling never moves the state";
  }
}

TEST_F(UiPlayAssistSlot, TheTimelineGivesTheIconItsFirstTenFramesAndTheSlotTheNextForty) {
  const struct {
    float frame, icon, slot;
  } cases[] = {{0.05f, 0.05f, 0.0f},
               {10.0f / 60.0f, 10.0f / 60.0f, 0.0f},
               {30.0f / 60.0f, 10.0f / 60.0f, 20.0f / 60.0f},
               {50.0f / 60.0f, 10.0f / 60.0f, 0.0f}};
  for (const auto& c : cases) {
    control.setAnimationFrame(c.frame);
    EXPECT_FLOAT_EQ(parts["icon_anim"].frame, c.icon) << c.frame * 60.0f;
    EXPECT_FLOAT_EQ(parts["slot_anim"].frame, c.slot) << c.frame * 60.0f;
  }
}

TEST_F(UiPlayAssistSlot, EquippingAndUnequippingPlayTheirPartsAndSettle) {
  const struct {
    const char* name;
    const char* equip;
    const char* unequip;
    int32_t from;
    float dt;
    int32_t state;
    float icon, slot;
    bool iconShown;
  } cases[] = {
      {"equip time 0 completes on the first update", "0", "0", UiButtonPlayAssist::kEquipping, 0.016f,
       UiButtonPlayAssist::kEquipped, 10.0f / 60.0f, 0.0f, true},
      {"half way through 0.5 s of equipping", "0.5", "0", UiButtonPlayAssist::kEquipping, 0.25f,
       UiButtonPlayAssist::kEquipping, 10.0f / 60.0f, 15.0f / 60.0f, false},
      {"half way through 0.2 s of unequipping", "0", "0.2", UiButtonPlayAssist::kUnequipping, 0.1f,
       UiButtonPlayAssist::kUnequipping, 5.0f / 60.0f, 0.0f, true},
      {"unequipping done", "0", "0.2", UiButtonPlayAssist::kUnequipping, 0.2f, UiButtonPlayAssist::kEmpty, 0.0f, 0.0f,
       false},
  };
  for (const auto& c : cases) {
    durations(c.equip, c.unequip);
    parts["icon"].setShown(c.from == UiButtonPlayAssist::kUnequipping ? 1 : 0);
    button.setSlotState(c.from);
    button.update(c.dt);
    EXPECT_EQ(button.getSlotState(), c.state) << c.name;
    EXPECT_FLOAT_EQ(parts["icon_anim"].frame, c.icon) << c.name;
    EXPECT_FLOAT_EQ(parts["slot_anim"].frame, c.slot) << c.name;
    EXPECT_EQ(parts["icon"].shown(), c.iconShown) << c.name;
  }
}

TEST_F(UiPlayAssistSlot, AnEmptySlotKeepsItsHighlightHiddenAndShowingHidesTheIconHighlight) {
  control.setShown(1);
  for (const std::string& name : kSlotParts) EXPECT_EQ(parts[name].shown(), name != "icon_highlight") << name;
  button.setSlotState(UiButtonPlayAssist::kEmpty);
  button.update(0.016f);
  EXPECT_FALSE(parts["highlight"].shown());
}

TEST(UiPlayAssistCost, APriceShowsTheDashFreeOrTheGroupedNumberWithTheStar) {
  const struct {
    float value;
    const char* freeText;  // null: hidden
    bool freeLocalised;
    const char* costText;  // null: hidden
  } cases[] = {{0.0f, "lng_free_dash", true, nullptr},
               {-0.5f, "lng_free_dash", true, nullptr},
               {-1.0f, "-", false, nullptr},
               {-40.0f, "-", false, nullptr},
               {1250.0f, nullptr, false, "1250"},
               {12500.0f, nullptr, false, "12 500"}};
  UiControlPlayAssistCost cost(nullptr);
  UiTestParts parts = bindTestParts(cost, kCostParts);
  for (const auto& c : cases) {
    cost.setCost(c.value, 0);
    EXPECT_EQ(parts["free_text"].shown(), c.freeText != nullptr) << c.value;
    EXPECT_EQ(parts["cost_text"].shown(), c.costText != nullptr) << c.value;
    EXPECT_EQ(parts["star_icon"].shown(), c.costText != nullptr) << "the star goes with a price only: " << c.value;
    if (c.freeText != nullptr) {
      EXPECT_EQ(parts["free_text"].text, c.freeText) << c.value;
      EXPECT_EQ(parts["free_text"].localised, c.freeLocalised) << c.value;
    }
    if (c.costText != nullptr) {
      EXPECT_EQ(parts["cost_text"].text, c.costText) << c.value;
    }
  }
}

TEST(UiPlayAssistList, AListEntryKeepsItsIconShownAndItsHighlightHiddenEitherWay) {
  UiControlButtonPlayAssistList entry(nullptr);
  UiTestParts parts = bindTestParts(entry, {"highlight", "icon", "button_anim"});
  for (uint8_t shown : {uint8_t(0), uint8_t(1)}) {
    parts["highlight"].setShown(1);
    parts["icon"].setShown(0);
    entry.setShown(shown);
    EXPECT_TRUE(parts["icon"].shown()) << int(shown);
    EXPECT_FALSE(parts["highlight"].shown()) << int(shown);
    EXPECT_EQ(parts["button_anim"].shown(), shown != 0) << "the override button's own children follow the flag";
  }
  UiButtonOverride logic(nullptr, 3, nullptr, "PlayAssistIcons.None", false);
  logic.setControl(&entry);
  EXPECT_EQ(parts["icon"].overrideName, "PlayAssistIcons.None") << "the logic's override name is the icon";
  logic.setOverrideName("PlayAssistIcons.TurboPress");
  EXPECT_EQ(parts["icon"].overrideName, "PlayAssistIcons.TurboPress");
  logic.setControl(nullptr);
}
