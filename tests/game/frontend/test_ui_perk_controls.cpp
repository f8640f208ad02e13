// The perks page's controls: the three types registered when the UI starts, a control without
// logic showing nothing, the current slot's empty text and helmet, the buy row's gem pill, the
// sell button's disabled look and the rarity tabs' looks and new icons.
#include "driver_pages_world.h"

#include "frontend/mp_driver_perks.h"
#include "frontend/ui_perk_controls.h"
#include "../ui/ui_test_parts.h"

#include "ui/kt_ui_system.h"
#include "world/kt_property_store.h"
#include "world/ui/kt_ui_module.h"

namespace {
// The order counts: shownParts lists names in this order, so the expected strings below follow it,
// with gem_text_anim before gem_text and driver_head after the two backgrounds.
const std::vector<std::string> kPerkButtonParts = {
    "text", "gem_text_anim", "gem_text", "perk_icon", "perk_level", "perk_level_text", "perk_level_value",
    "equipped_icon", "pill_background", "gem_pill_background", "driver_head", "new_ribbon", "new_text"};
const std::vector<std::string> kSellParts = {"text", "icon_coin", "icon_bin", "panel_left", "panel_mid", "panel_right"};
const std::vector<std::string> kCategoryParts = {"text", "icon", "panel", "new_icon"};

// Joins the names of the parts now shown with single spaces, in the order they were bound. Nothing
// shown gives the empty string, so one comparison checks both what is visible and what is hidden.
std::string shownParts(const UiTestParts& parts) {
  std::string out;
  for (size_t i = 0; i < parts.names.size(); ++i)
    if (parts.parts[i]->shown()) out += (out.empty() ? "" : " ") + parts.names[i];
  return out;
}

// The types are looked up by code in the module's node factories after onUiInit, so this fails if
// a type is left out of the registration or is registered under another class's name.
TEST(UiPerkControlsRegistry, TheThreeControlTypesRegisterWhenTheUiStarts) {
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
    } types[] = {{UiControlPerkButton::kTypeCode, "UiControlPerkButton"}, {UiControlPerkSell::kTypeCode, "UiControlPerkSell"},
                 {UiControlCategoryButton::kTypeCode, "UiControlCategoryButton"}};
    for (const auto& t : types) {
      KtUINodeFactory* factory = module.getUISystem()->getNodeFactories()->findFactory(t.code);
      ASSERT_NE(factory, nullptr) << t.name;
      auto* node = static_cast<KtUINodeBase*>(factory->create());
      ASSERT_NE(node, nullptr);
      EXPECT_STREQ(node->getClassName(), t.name);
      // The node goes back to the factory that made it, while the module and its pool still exist.
      factory->destroy(node);
    }
    // The manager holds a pointer to the module, so its pages go and its scope closes before the
    // module shuts down.
    manager.destroyPages();
  }
  (void)module.shutdown();
}

class UiPerkControlsTest : public DriverPagesWorld {
protected:
  // The driver, livery and perk data have to be in place before start(). Perk 11 is the one the
  // tests below own, equip and look for.
  void SetUp() override {
    DriverPagesWorld::SetUp();
    addDrivers({{"Default", 0}});
    set(instance("driver_info", "DriverInfo", 0) + ".DriverLivery", "suit");
    collection("driver_liveries", "DriverLivery", {"suit"});
    set(instance("driver_liveries", "DriverLivery", 0) + ".UiTexture", "suit.tga");
    addPerk(11, 1);
    start();
  }
  MP_DriverPerks& perks() { return page<MP_DriverPerks>(18); }
};

// The parts are switched on first, so the empty result shows that the controls hide them and not
// merely that nobody showed them.
TEST_F(UiPerkControlsTest, AControlWithoutLogicShowsNoChild) {
  UiControlPerkButton row(nullptr);
  UiTestParts rowParts = bindTestParts(row, kPerkButtonParts);
  UiControlPerkSell sell(nullptr);
  UiTestParts sellParts = bindTestParts(sell, kSellParts);
  for (UiTestParts* parts : {&rowParts, &sellParts})
    for (auto& part : parts->parts) part->setShown(1);
  // Asking a control without logic to show itself must not bring its children back.
  row.setButton(nullptr);
  row.setShown(1);
  sell.setButton(nullptr);
  sell.setShown(1);
  EXPECT_EQ(shownParts(rowParts), "");
  EXPECT_EQ(shownParts(sellParts), "");
}

TEST_F(UiPerkControlsTest, AnEmptyCurrentSlotReadsTheSlotsEmptyTextAndShowsTheViewedDriversHelmet) {
  // Slots 0 to 2 read a text numbered one higher, so slot 2 reads lng_driver_perk_slot_empty_3.
  // With no target slot, -1, the text without a number is used.
  const struct {
    int32_t slot;
    const char* text;
  } cases[] = {{0, "lng_driver_perk_slot_empty_1"}, {1, "lng_driver_perk_slot_empty_2"}, {2, "lng_driver_perk_slot_empty_3"},
               {-1, "lng_driver_perk_slot_empty"}};
  for (const auto& c : cases) {
    // Set before the button is built and bound, because the text chosen on binding depends on the
    // target slot.
    perks().setTargetSlot(c.slot);
    UiControlPerkButton control(nullptr);
    UiTestParts parts = bindTestParts(control, kPerkButtonParts);
    // The true argument sets this button apart from the list rows in the tests below, which pass
    // false.
    UiPerkButton slot(&perks(), 8, 0, 0, true, UiPerkButton::kPerk);
    slot.setControl(&control);
    EXPECT_EQ(parts["text"].text, c.text) << c.slot;
    EXPECT_EQ(shownParts(parts), "text perk_icon pill_background driver_head") << c.slot;
    // Only the helmet folder inside the picture's name is checked; the rest of the name is left
    // open.
    EXPECT_NE(parts["driver_head"].picture.find("|ui//helmet//|"), std::string::npos) << parts["driver_head"].picture;
    EXPECT_FLOAT_EQ(parts["pill_background"].frame, 10.0f / 60.0f) << "the empty look";
    slot.setControl(nullptr);
  }
}

// Two copies of perk 11 are owned and one is equipped. The row for copy 0 therefore shows the
// holder's head, while the row for copy 1 stands for the copy nobody holds.
TEST_F(UiPerkControlsTest, ARowShowsItsPerkTheNewRibbonAndTheHolderOfItsCopy) {
  ownPerk(11, 2);
  profile.driver.setEquippedPerk(0, 1, 11);
  UiControlPerkButton control(nullptr);
  UiTestParts parts = bindTestParts(control, kPerkButtonParts);
  UiPerkButton held(&perks(), 0, 11, 0, false, UiPerkButton::kPerk);
  held.setControl(&control);
  EXPECT_EQ(parts["text"].text, "lng_class_11");
  EXPECT_EQ(shownParts(parts), "text perk_icon pill_background driver_head new_ribbon new_text");
  UiPerkButton free(&perks(), 1, 11, 1, false, UiPerkButton::kPerk);
  // Clearing the new flag between the two rows accounts for the missing ribbon and its text; the
  // missing head comes from the copy being free.
  profile.unlocks.setItemNew(kUnlockPerks, 11, false);
  // The same control is bound again, so the head, ribbon and ribbon text left by the first row
  // have to be hidden actively.
  free.setControl(&control);
  EXPECT_EQ(shownParts(parts), "text perk_icon pill_background") << "a free copy, seen";
  free.setControl(nullptr);
}

TEST_F(UiPerkControlsTest, TheBuyRowShowsOnlyTheGemTextItsAnimationAndTheGemPill) {
  set("ui.buttons.textBlueFrame", "12", GameValueCode::kFloat);
  // Reads the frame set just above. The value 12 becomes 12/60, or 0.2, on the gem text's
  // animation.
  UiControlPerkButton::loadTweakables();
  UiControlPerkButton control(nullptr);
  UiTestParts parts = bindTestParts(control, kPerkButtonParts);
  // Everything starts shown, so the ten parts missing from the expected string were hidden by
  // binding the buy row.
  for (auto& part : parts.parts) part->setShown(1);
  UiPerkButton buy(&perks(), 3, 0, 0, false, UiPerkButton::kBuy);
  buy.setControl(&control);
  EXPECT_EQ(shownParts(parts), "gem_text_anim gem_text gem_pill_background");
  EXPECT_EQ(parts["gem_text"].text, "lng_fe_perk_buy");
  EXPECT_FLOAT_EQ(parts["gem_text_anim"].frame, 12.0f / 60.0f);
  buy.setControl(nullptr);
}

TEST_F(UiPerkControlsTest, TheSellButtonGreysOutWhileDisabled) {
  UiControlPerkSell control(nullptr);
  UiTestParts parts = bindTestParts(control, kSellParts);
  UiButton sell(&perks(), 6, "+9", false);
  sell.setControl(&control);
  control.setShown(1);
  EXPECT_EQ(shownParts(parts), "text icon_coin icon_bin panel_left panel_mid panel_right");
  EXPECT_EQ(parts["text"].text, "+9");
  sell.setEnabled(false);
  // The disabled look is checked after this refresh, which follows the change of the enabled flag.
  control.refresh(false);
  EXPECT_EQ(parts["panel_mid"].overrideName, "buttons_disabled");
  // The layers stack from the one given: panels on 8, icons on 9 and text on 10, so the text is
  // drawn over the icon and the icon over the panel.
  control.setDrawLayer(8);
  EXPECT_EQ(parts["panel_left"].layer, 8);
  EXPECT_EQ(parts["icon_bin"].layer, 9);
  EXPECT_EQ(parts["text"].layer, 10);
  sell.setControl(nullptr);
}

// Tab 0 has a text instead of an icon and shows the new mark although the new perk is Uncommon, so
// it is not tied to one rarity. Tab 2 is the Uncommon tab and is marked, tab 4 has nothing new,
// and index 7 lies outside the tabs and shows nothing.
TEST_F(UiPerkControlsTest, ATabShowsItsRarityAndANewIconWhileAPerkOfItIsNew) {
  ownPerk(11, 1);  // Uncommon, new
  const struct {
    int32_t index;
    const char* shown;
    const char* icon;
  } cases[] = {{0, "text panel new_icon", ""}, {2, "icon panel new_icon", "PerkCategoryIcons.Uncommon"},
               {4, "icon panel", "PerkCategoryIcons.Legendary"}, {7, "", ""}};
  for (const auto& c : cases) {
    UiControlCategoryButton tab(nullptr);
    UiTestParts parts = bindTestParts(tab, kCategoryParts);
    // The index is set before the control is shown, since it decides which parts come up.
    tab.setRarityIndex(c.index);
    tab.setShown(1);
    EXPECT_EQ(shownParts(parts), c.shown) << c.index;
    EXPECT_EQ(parts["icon"].overrideName, c.icon) << c.index;
  }
}
} // namespace
