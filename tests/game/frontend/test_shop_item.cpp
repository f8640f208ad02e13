// The shop's pack panels and category buttons: what an owned, discounted, bundled or stickered
// pack shows, where the sticker text goes in each language, star amounts in names, cashback
// badges, the portrait pictures of drivers, and the category button's name loop, new marker
// and decorations.
#include "shop_test_world.h"

#include "ui/common/ui_common.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using P = UiControlShopItemPanel;

// SetUp() stocks a star pack, a bundle of two liveries and a single livery with extra coins, and
// calls open() once stock and texts are in place. A test then makes an item itself, attaches a
// panel with setControl() and reads the panel's parts.
class ShopItems : public ShopWorld {
protected:
  void SetUp() override {
    ShopWorld::SetUp();
    // S500 is the first entry of its collection, so its star amount is set under StarPacks_0.
    collection("store.stars", "StarPacks", {"S500"});
    set("store.stars.StarPacks_0.stars", "500", GameValueCode::kInt);
    collection("kart_liveries", "KartLivery", {"kartA", "kartB"});
    // addPack() returns the row that item() later takes.
    starPack = addPack({"StarsName", "StarsPacks", 5, 0, {{"StarPack", "S500"}}, {}});
    bundle = addPack({"Bundle", "SpecialOffers", 0, 60, {{"KartLivery", "kartA"}, {"KartLivery", "kartB"}},
                      {{"bundleDeal", "true", GameValueCode::kBool}, {"extraGems", "7", GameValueCode::kInt}}});
    kart = addPack({"KartA", "Liveries", 0, 40, {{"KartLivery", "kartA"}}, {{"extraCoins", "15", GameValueCode::kInt}}});
    // The texts have to be in place before an item is made, because its name and percentage can
    // already be read before a panel is attached.
    texts.texts["StarsName"] = "[coins] Stars";
    texts.texts["lng_shop_save_percentage"] = "SAVE [N]%";
    texts.texts["lng_shop_percentage_off"] = "[N]% OFF";
    open();
  }
  // An item as the page makes it: list index 0, the row's display kind.
  std::unique_ptr<UiButtonShopItem> item(int32_t row, float price, float full, bool owned, bool bundled, int32_t sticker,
                                         int32_t kind = -1) {
    // A kind of -1 leaves the display kind to the catalogue. Price and full price are passed
    // straight in, so a test can discount a pack without touching its row: 45 against 60 is 25
    // percent off.
    const StoreCatalogue store;
    return std::make_unique<UiButtonShopItem>(&shop(), 0, kind >= 0 ? kind : store.getItemDisplayKind(row, -1), row, price,
                                              full, store.getCurrencyKind(row), owned, bundled, sticker, false);
  }
  int starPack = 0, bundle = 0, kart = 0;
};

TEST_F(ShopItems, AnOwnedPackShowsPurchasedAndNothingToBuyEvenWhenDiscounted) {
  // Declared before the item, so the item is destroyed first, while the panel it was attached to
  // still exists.
  PanelParts<UiControlShopSquareItem> p;
  // A discount, a sticker and sparkles are all asked for here, and ownership has to win over them.
  auto owned = item(bundle, 40.0f, 60.0f, true, false, 1);
  owned->sparkles = 1;
  owned->setControl(&p.panel);
  EXPECT_TRUE(p[P::kPurchasedRibbon].shown());
  EXPECT_TRUE(p[P::kPurchasedRibbonText].shown());
  EXPECT_EQ(p[P::kPurchasedRibbonText].text, "lng_purchased");
  for (int32_t hidden : {P::kCostContainer, P::kReducedRibbon, P::kStickerContainer, P::kSparkles})
    EXPECT_FALSE(p[hidden].shown()) << UiControlShopSquareItem::kChildNames[hidden];
  // The first index chooses the badge, 0 for the ordinary one and 1 for the other. The second
  // chooses its part: 0 the text, 1 the coin, 2 the gem.
  EXPECT_FALSE(p.badge(0, 0).shown()) << "no cashback";
  EXPECT_FALSE(p.badge(1, 0).shown());
}

TEST_F(ShopItems, ADiscountedBundleShowsThePlainPriceAndTheRedSaveSticker) {
  PanelParts<UiControlShopSquareItem> p;
  // (60 - 45) / 60 gives the 25 on the sticker. The bundled flag decides the wording, SAVE here
  // and OFF for the second item below, which has the same prices.
  auto deal = item(bundle, 45.0f, 60.0f, false, true, 0);
  deal->setControl(&p.panel);
  EXPECT_TRUE(p[P::kCostContainer].shown());
  EXPECT_EQ(p[P::kCurrentCost].text, "45");
  EXPECT_FALSE(p[P::kReducedRibbon].shown()) << "not the reduced ribbon";
  EXPECT_TRUE(p[P::kStickerContainer].shown());
  EXPECT_EQ(p[P::kStickerColour].overrideName, "Stickers.Red");
  EXPECT_EQ(p[P::kStickerTextLarge].text, "SAVE 25%");
  // The icon follows the currency of the price: Stars for this row, Gems for the star pack.
  EXPECT_EQ(p[P::kStarGemIcon].overrideName, "StarsAndGems.Stars");
  // the bundle's extra gems on the ordinary badge, with the gem
  EXPECT_TRUE(p.badge(0, 0).shown());
  EXPECT_EQ(p.badge(0, 0).text, "+7");
  EXPECT_TRUE(p.badge(0, 2).shown());
  EXPECT_FALSE(p.badge(0, 1).shown());
  EXPECT_EQ(p.badge(0, 0).layer, 13) << "the text above the icons at 12";

  PanelParts<UiControlShopSquareItem> q;
  auto reduced = item(bundle, 45.0f, 60.0f, false, false, 0);
  reduced->setControl(&q.panel);
  EXPECT_TRUE(q[P::kReducedRibbon].shown()) << "a discount without the bundle shows the ribbon";
  EXPECT_FALSE(q[P::kCostContainer].shown());
  EXPECT_EQ(q[P::kReducedWasPrice].text, "60");
  EXPECT_EQ(q[P::kReducedNowPrice].text, "45");
  EXPECT_EQ(q[P::kStickerTextLarge].text, "25% OFF");
}

TEST_F(ShopItems, StickerTextsTakeTheSmallFieldOnlyWhereTheLanguageRunsLong) {
  // The small field depends on the sticker as well as the language: language 7 is small for the
  // save text but large for the hot deal, and language 2 is small for sticker 1 but large for
  // sticker 2.
  const struct {
    int32_t language;
    bool bundled;
    int32_t sticker;
    bool small;
  } cases[] = {{7, true, 0, true},   // Russian save
               {4, true, 0, false},  // German save
               {2, false, 1, true},  // French hot deal
               {7, false, 1, false}, // the hot deal is small in French only
               {4, false, 3, true},  // most popular: always small
               {2, false, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.language << " sticker " << c.sticker);
    shop_helpers::setLanguageOverride(c.language);
    PanelParts<UiControlShopSquareItem> p;
    // The rows without a bundle are at full price, 60 of 60, so there the sticker number alone
    // decides what is shown. The bundled rows pass sticker 0 and get theirs from the discount.
    auto pack = item(bundle, c.bundled ? 45.0f : 60.0f, 60.0f, false, c.bundled, c.sticker);
    pack->setControl(&p.panel);
    EXPECT_EQ(p[P::kStickerTextSmall].shown(), c.small);
    EXPECT_EQ(p[P::kStickerTextLarge].shown(), !c.small);
    EXPECT_FALSE(p[c.small ? P::kStickerTextSmall : P::kStickerTextLarge].text.empty());
    EXPECT_EQ(p[P::kStickerColour].overrideName, c.bundled ? "Stickers.Red" : "Stickers.Gold");
  }
}

TEST_F(ShopItems, AStarPackNamesItsStarsAndAPackAtFullPriceSavesNothing) {
  PanelParts<UiControlShopPortraitItem> p;
  auto stars = item(starPack, 5.0f, 5.0f, false, false, 0);
  // [coins] has already become 500 by now, so the key holds finished text. The item must report it
  // as not localised, or it would be looked up as a key again.
  EXPECT_EQ(std::string(stars->getTextKey()), "500 Stars");
  EXPECT_FALSE(stars->isTextLocalised()) << "already localised";
  EXPECT_EQ(std::string(stars->percentText.c_str()), "0% OFF");
  stars->setControl(&p.panel);
  EXPECT_EQ(p[P::kText].text, "500 Stars");
  EXPECT_FALSE(p[P::kStickerContainer].shown()) << "the 0 is never shown without a bundle";
  EXPECT_TRUE(p[P::kGenericTexture].shown());
  EXPECT_EQ(p[P::kStarGemIcon].overrideName, "StarsAndGems.Gems");
}

TEST_F(ShopItems, ADriverShowsHeadAndKartWhenPairedAndTheTorsoOtherwise) {
  for (bool paired : {true, false}) {
    SCOPED_TRACE(paired);
    PanelParts<UiControlShopPortraitItem> p;
    // The livery row is shown as a driver by forcing the display kind; its extraCoins of 15 supply
    // the cashback text.
    auto driver = item(kart, 40.0f, 40.0f, false, false, 0, StoreCatalogue::kShowDriver);
    driver->pairFlag = paired ? 1 : 0;
    // The image and the pair flag are set before setControl(), which fills the panel. The picture
    // is recorded as silhouette, folder and file joined by bars; a paired kart uses the same file
    // name, ace.tga, with its own silhouette and folder.
    driver->setImage("Silhouette.Male", "ui//driver//", "ace.tga");
    driver->setControl(&p.panel);
    EXPECT_EQ(p[P::kImage9].shown(), paired) << "driver_texture";
    EXPECT_EQ(p[P::kImage8].shown(), paired) << "kart_texture";
    EXPECT_EQ(p[P::kImage10].shown(), !paired) << "driver_torso_texture";
    if (paired) {
      EXPECT_EQ(p[P::kImage9].picture, "Silhouette.Male|ui//driver//|ace.tga");
      EXPECT_EQ(p[P::kImage8].picture, "Silhouette.Kart|ui//kart//|ace.tga");
    } else {
      EXPECT_EQ(p[P::kImage10].picture, "Silhouette.Male|ui//driver//|ace.tga");
    }
    // an unpaired driver's cashback sits on the other badge
    EXPECT_EQ(p.badge(1, 0).shown(), !paired);
    EXPECT_EQ(p.badge(0, 0).shown(), paired);
    EXPECT_EQ(p.badge(paired ? 0 : 1, 0).text, "+15");
    EXPECT_TRUE(p.badge(paired ? 0 : 1, 1).shown()) << "extra Stars show the coin";
  }
}

// A part that also keeps the frame source it was given.
class SourcedPart : public UiTestPart {
public:
  // Keeps the pointer itself, so a test can check which variable the part follows and not just its
  // current value.
  void setAnimationFrameSource(const float* source) override { frameSource = source; }
  const float* frameSource = nullptr;
};

// Drives one category button control with recording parts in place of its children, without a shop
// page: the buttons in these tests get nullptr for it.
class ShopCategoryButtons : public ::testing::Test {
protected:
  void SetUp() override {
    values = std::make_unique<GameValueDatabase>(&pool, nullptr);
    // With an end frame of 30 and a speed of 1 the name loops every 0.5 seconds, which the step
    // table in the loop test relies on.
    setNumber("ui.buttons.textLargeEndFrame", "30");
    setNumber("ui.buttons.textLargeSpeed", "1");
    // Parts are registered under the hash of their names and stored in the same order, so child(i)
    // is the part for kChildNames[i].
    for (int32_t i = 0; i < UiControlShopCategoryButton::kChildren; ++i) {
      parts.push_back(std::make_unique<SourcedPart>());
      control.registerChild(KtHash::djb2(UiControlShopCategoryButton::kChildNames[i]), parts.back().get());
    }
  }
  void setNumber(const char* name, const char* text) {
    ASSERT_EQ(values->setValue(GameValueDatabase::hashName(name), GameValueCode::kFloat, text, GameValueDatabase::kDynamic), 0);
  }
  SourcedPart& child(int32_t index) { return *parts[static_cast<size_t>(index)]; }

  // Declared before values, so the pool outlives the database built on it.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  std::unique_ptr<GameValueDatabase> values;
  UiControlShopCategoryButton control{nullptr};
  std::vector<std::unique_ptr<SourcedPart>> parts;
};

TEST_F(ShopCategoryButtons, TheOffersNameLoopsOverHalfASecondAndRestartsWhenShownAgain) {
  UiButtonShopCategory offers(nullptr, 3, "lng_shop_offers", true);
  offers.animatedText = 1;
  offers.setControl(&control);
  // The frame adds up the steps and wraps at 0.5: 0.2, 0.4, then 0.6 - 0.5 = 0.1, then 0.4.
  const struct {
    float dt, frame;
  } steps[] = {{0.2f, 0.2f}, {0.2f, 0.4f}, {0.2f, 0.1f}, {0.3f, 0.4f}};
  for (const auto& s : steps) {
    control.step(s.dt);
    EXPECT_NEAR(child(UiControlShopCategoryButton::kTextAnim).frame, s.frame, 1e-5f);
  }
  // The loop stands at 0.4 here. Going on from there would give 0.5 or a wrap to 0 after the next
  // step, so a frame of 0.1 can only come from a restart.
  control.setShown(0);
  control.setShown(1);
  control.step(0.1f);
  EXPECT_NEAR(child(UiControlShopCategoryButton::kTextAnim).frame, 0.1f, 1e-5f) << "from the start again";
  // Switching the animation off while shown puts the name back on frame 0 instead of freezing it
  // where it was.
  offers.animatedText = 0;
  control.step(0.1f);
  EXPECT_EQ(child(UiControlShopCategoryButton::kTextAnim).frame, 0.0f);
}

TEST_F(ShopCategoryButtons, WithoutLogicTheDecorationsShowButNoNewMarker) {
  // No logic is attached yet, so these are the control's own defaults: new marker and hitbox
  // hidden, text and decorations shown.
  control.setShown(1);
  EXPECT_FALSE(child(UiControlShopCategoryButton::kNewAnim).shown());
  for (int32_t shown : {UiControlShopCategoryButton::kCatGloss, UiControlShopCategoryButton::kCatSparkles,
                        UiControlShopCategoryButton::kCatVipTab, UiControlShopCategoryButton::kText})
    EXPECT_TRUE(child(shown).shown()) << UiControlShopCategoryButton::kChildNames[shown];
  EXPECT_FALSE(child(UiControlShopCategoryButton::kHitbox).shown());

  UiButtonShopCategory gems(nullptr, 4, "lng_shop_gems", false);
  gems.isNew = 1;
  gems.setControl(&control);
  control.setShown(1);
  EXPECT_TRUE(child(UiControlShopCategoryButton::kNewAnim).shown());
  EXPECT_FALSE(child(UiControlShopCategoryButton::kCatGloss).shown()) << "the gems button has no gloss";
  EXPECT_FALSE(child(UiControlShopCategoryButton::kCatVipTab).shown());
}

TEST_F(ShopCategoryButtons, TheNewMarkerFollowsTheSharedNewFrame) {
  UiCommon common;
  UiButtonShopCategory gems(nullptr, 4, "lng_shop_gems", false);
  gems.setControl(&control);
  control.setShown(1);
  EXPECT_EQ(child(UiControlShopCategoryButton::kNewAnim).frameSource, nullptr) << "nothing new, nothing to follow";
  gems.isNew = 1;
  // isNew changed after the button was shown, so it is the step that has to notice it and hand
  // over the frame source.
  control.step(0.1f);
  EXPECT_TRUE(child(UiControlShopCategoryButton::kNewAnim).shown());
  EXPECT_EQ(child(UiControlShopCategoryButton::kNewAnim).frameSource, &common.newBadgeFrame) << "found new while shown";
  // Cleared so that the next check cannot pass on the pointer left from the step above; showing
  // the button again has to set it anew.
  child(UiControlShopCategoryButton::kNewAnim).frameSource = nullptr;
  control.setShown(0);
  control.setShown(1);
  EXPECT_EQ(child(UiControlShopCategoryButton::kNewAnim).frameSource, &common.newBadgeFrame) << "shown again";
}

TEST_F(ShopCategoryButtons, GlossNeedsBothOfItsChildren) {
  UiControlShopCategoryButton lone(nullptr);
  UiTestPart gloss;
  lone.registerChild(KtHash::djb2("cat_gloss"), &gloss);
  // Hidden first, so that a wrongly applied setGloss() would be visible as a change.
  gloss.setShown(0);
  lone.setGloss(true);
  EXPECT_FALSE(gloss.shown()) << "without its sparkles nothing changes";
  control.setGloss(true);
  EXPECT_TRUE(child(UiControlShopCategoryButton::kCatGloss).shown());
  EXPECT_TRUE(child(UiControlShopCategoryButton::kCatSparkles).shown());
}

} // namespace
