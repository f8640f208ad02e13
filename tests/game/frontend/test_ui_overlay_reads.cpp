// The UI's page and pop-up card over the overlays' classes: a page moving under op_transitions'
// root transition until it is active, and the shop-item card of a pop-up's offer.
#include "../ui/ui_page_world.h"
#include "../ui/ui_store_world.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/store_catalogue.h"
#include "overlays/op_transitions.h"
#include "overlays/overlay_page_manager.h"
#include "overlays/popup_controls.h"
#include "ui/framework/ui_scene_nodes.h"
#include "ui/kt_ui_element_override.h"
#include "ui/kt_ui_system.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Two tests check page and card state through the overlay classes. In the first, the transitions
// overlay keeps the time and the page follows it: page updates read how far the overlay has run,
// and the page's matrix goes out as a named override that the screen reports and the UI system
// stores. The overlay therefore has to be updated before the page for a step to count. The second
// test binds recording children to a pop-up card, hands it an offer record and reads back what
// each child was given.
TEST_F(UiPageTest, TheRootTransitionMovesThePageUnderItsOverrideUntilActive) {
  // op_transitions plays its frames 0 to 6 at speed 1 (0.1 s) each way
  GameValueDatabase values(&pool, nullptr);
  for (const char* name : {"ui.root_transitions.introEndFrame", "ui.root_transitions.outroEndFrame"})
    ASSERT_EQ(values.setValue(GameValueDatabase::hashName(name), GameValueCode::kInt, "6", GameValueDatabase::kDynamic), 0);
  for (const char* name : {"ui.root_transitions.introSpeed", "ui.root_transitions.outroSpeed"})
    ASSERT_EQ(values.setValue(GameValueDatabase::hashName(name), GameValueCode::kFloat, "1", GameValueDatabase::kDynamic), 0);
  // A pool of its own, so the live block count at the end covers the overlays alone.
  KtFailingPool overlayPool{KtMemorySystem::getDefault()};
  OverlayPageManager overlays(nullptr, nullptr, &overlayPool);
  overlays.createOverlays();
  overlays.loadTweakables();
  overlays.showBaseOverlays();
  TestControl verticalNode(&services);
  auto* transitions = static_cast<OP_Transitions*>(overlays.getOverlay(OverlayPageManager::kTransitions));
  transitions->registerControl(KtHash::djb2("vertical_intro_node"), &verticalNode);

  KtUISystem system(&services, &pool, &pool);
  // The fixture's services outlive this local system, so the pointer is cleared again before the
  // test returns.
  services.system = &system;
  KtUIElementOverride record;
  // Registered up front under the tag the page reports, so the id read from the screen has a
  // record to find.
  ASSERT_EQ(system.getOverrides().setOverride("Page.Position", record), KtHash::djb2("Page.Position"));
  UiScreen screen(&services);
  screen.setPage(&page);
  page.setScreen(&screen);
  page.setTransition(3, 0);

  page.transitionOn(0, 0);
  EXPECT_TRUE(overlays.isRootIntroRunning());
  EXPECT_EQ(verticalNode.getShown(), 1) << "kind 3 plays the vertical pair on";
  EXPECT_STREQ(page.getTransitionTag(), "Page.Position");
  // 0.05 s is frame 3 of 6, half way, so the page is still moving.
  overlays.update(0.05f);
  page.update(0.05f);
  EXPECT_EQ(page.getState(), UiPage::kOn);
  uint32_t id = 0;
  ASSERT_TRUE(screen.getOverrideId(id));
  EXPECT_EQ(id, KtHash::djb2("Page.Position"));
  const KtUIElementOverride* published = system.getOverrides().findOverride(id);
  EXPECT_NE(published->flags & KtUIElementOverride::kTransform, 0);
  EXPECT_EQ(published->transform.col[3].x, page.getPageMatrix()->col[3].x);

  // The second 0.05 s brings the overlay to frame 6, the end of the intro.
  overlays.update(0.05f);
  page.update(0.05f);
  EXPECT_EQ(page.getState(), UiPage::kActive);
  // A step of no length: the page gets one more update in the active state without the clock
  // moving.
  page.update(0.0f);
  EXPECT_EQ(page.getTransitionTag(), nullptr);
  EXPECT_FALSE(screen.getOverrideId(id)) << "once active the override is no longer reported";

  page.transitionOff(2, 0);
  EXPECT_TRUE(overlays.isRootOutroRunning()) << "kind 3 plays the vertical pair off";
  page.update(0.05f);
  EXPECT_EQ(page.getState(), UiPage::kOff);
  // The page's own 0.05 s did not end the outro; it goes idle only after the overlay has played
  // its full 0.1 s.
  overlays.update(0.1f);
  page.update(0.0f);
  EXPECT_EQ(page.getState(), UiPage::kIdle);
  services.system = nullptr;
  overlays.destroyOverlays();
  EXPECT_EQ(overlayPool.liveBlocks(), 0u);
}

// Keeps the last text and override name it was given; null is stored as an empty string.
class CardChild : public UiControl {
public:
  CardChild() : UiControl(nullptr) {}
  void setText(const char* value, bool) override { text = value != nullptr ? value : ""; }
  void setOverrideName(const char* value) override { overrideName = value != nullptr ? value : ""; }
  std::string text;
  std::string overrideName;
};

TEST_F(UiStore, APopupCardShowsAnOwnedDiscountedPackWithBothPricesAndNoPill) {
  set(instance("store.list", "Pack", 1) + ".Price_0.original_gem", "800", GameValueCode::kInt);
  profile.unlocks.unlockItem(kUnlockLiveries, 1);  // the pack's one item
  UiControlPopupShopItem card(nullptr);
  // The order matters: the expected list below follows it, and index 6 is star_gem_icon.
  const char* names[] = {"text", "cost_container", "sell_pill", "current_cost", "previous_cost", "cost_strikethrough",
                         "star_gem_icon", "panel_background", "generic_texture", "vip_tab"};
  CardChild children[std::size(names)];
  for (size_t i = 0; i < std::size(names); ++i) card.registerChild(KtHash::djb2(names[i]), &children[i]);
  UiPopupOfferButton record;
  record.used = 1, record.offerFlags[0] = 1;
  // Value 1 picks pack 1, the one given the original price of 800 above.
  record.offerValues[1] = 1, record.offerValues[2] = StoreCatalogue::kShowGemPack;
  card.setShopItem(&record);
  // Joins the names of all shown children, so a child shown by mistake fails the test as surely as
  // a missing one.
  std::string shown;
  for (size_t i = 0; i < std::size(names); ++i)
    if (children[i].getShown() != 0) shown += std::string(shown.empty() ? "" : " ") + names[i];
  EXPECT_EQ(shown, "text current_cost previous_cost cost_strikethrough star_gem_icon panel_background generic_texture");
  EXPECT_STREQ(card.getCurrentPriceText(), "500");
  EXPECT_STREQ(card.getPreviousPriceText(), "800");
  EXPECT_EQ(children[6].overrideName, "StarsAndGems.Gems");
}

} // namespace
