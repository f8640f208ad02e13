// A shop panel drawn on the real device and read back: the purchased ribbon comes on the panel
// of a pack once it is bought, and its price goes.
#include "frontend/shop/shop_item.h"
#include "../ui/ui_gl_screen.h"

#include "framework/store_catalogue.h"
#include "ui/controls/ui_control_matrix.h"

namespace {
// Three quads a quarter of the screen each: the panel's background top left, its price
// bottom left, its purchased ribbon top right; the panel itself has no picture of its own.
class ShopItemDrawn : public UiGlScreen {
protected:
  static bool isTint(const KtGfxTestColour& c, int r, int g, int b) {
    return (c.r > 200) == (r > 200) && (c.g > 200) == (g > 200) && (c.b > 200) == (b > 200);
  }
  static bool isWhite(const KtGfxTestColour& c) { return c.r > 200 && c.g > 200 && c.b > 200; }
};
} // namespace

TEST_P(ShopItemDrawn, ThePurchasedRibbonComesOnTheBoughtPanelAndItsPriceGoes) {
  loadElements(w.elementPackage(kUiGlGeneric, {group(1, {}), quad(2, -320, 180), quad(3, -320, -180), quad(4, 320, 180)},
                                {tintedOverride("ShopPanels.Portrait", 0, 0, 255)}));
  auto& panel = control<UiControlShopPortraitItem>(1);
  const std::pair<const char*, uint32_t> parts[] = {{"panel_background", 2}, {"cost_container", 3}, {"purchased_ribbon", 4}};
  for (const auto& [name, element] : parts) panel.registerChild(KtHash::djb2(name), &control<UiControlMatrix>(element));
  UiButtonShopItem item(nullptr, 0, StoreCatalogue::kShowStarPack, 0, 5.0f, 5.0f, StoreCatalogue::kGems, false, false, 0, false);
  item.setShown(true);
  item.setControl(&panel);
  frame();
  EXPECT_TRUE(isTint(colourAt(0.25f, 0.25f), 0, 0, 255)) << "the panel's background";
  EXPECT_TRUE(isWhite(colourAt(0.25f, 0.75f))) << "its price";
  EXPECT_FALSE(isWhite(colourAt(0.75f, 0.25f))) << "no ribbon before the purchase";

  item.owned = 1;  // as a purchase marks it
  frame();
  EXPECT_TRUE(isTint(colourAt(0.25f, 0.25f), 0, 0, 255));
  EXPECT_TRUE(isWhite(colourAt(0.75f, 0.25f))) << "the purchased ribbon";
  EXPECT_FALSE(isWhite(colourAt(0.25f, 0.75f))) << "nothing left to buy";
  item.setControl(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Es3, ShopItemDrawn, ::testing::Values(3), ktGfxEsName);
