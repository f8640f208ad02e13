// The shop page over a small store: the UI world's values, database and lead player, a test
// screen whose touches reach the page's buttons, the real menu-page manager with the boot and
// main-menu pages under the shop, and the page's 85 children made of recording parts (buttons
// and the screen's hit box answer by rectangles, in 0..1 screen units).
//
//   addPack({"Stars500", "StarsPacks", 0, 20, {{"StarPack", "S500"}}});
//   open();                 // values, database, pages, children, history [2, 7]
//   request(2);             // "UiMessageTriggerShop" for the star packs, then frames until settled
//   tap(kBuy);              // a finger down and up over the buy button
#pragma once

#include "frontend/menu_page_manager.h"
#include "framework/store_catalogue.h"
#include "frontend/shop/mp_shop.h"
#include "frontend/shop/shop_category_button.h"
#include "frontend/shop/shop_helpers.h"
#include "frontend/shop/shop_item.h"
#include "ui/framework/ui_requests.h"

#include "../ui/ui_test_parts.h"
#include "../ui/ui_test_screen.h"
#include "game_ui_test_world.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ShopRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  float cx() const { return (x0 + x1) * 0.5f; }
  float cy() const { return (y0 + y1) * 0.5f; }
};

// A recording part that answers hits inside its rectangle.
class ShopTestHitbox : public UiTestPart {
public:
  bool hitTest(float x, float y) const override { return rect.contains(x, y); }
  ShopRect rect;
};

// A button control that keeps its label and answers hits inside its rectangle.
class ShopTestButton : public UiControlButton {
public:
  ShopTestButton() : UiControlButton(nullptr) {}
  bool hitTest(float x, float y) const override { return rect.contains(x, y); }
  void setText(const char* key, bool localise) override { text = key != nullptr ? key : "", localised = localise; }
  bool shown() const { return getShown() != 0; }
  ShopRect rect;
  std::string text;
  bool localised = false;
};

// A panel with every child a recording part, the two cashback badges real badges with parts.
template <class Panel>
struct PanelParts {
  PanelParts() {
    for (int32_t i = 0; i < UiControlShopItemPanel::kChildren; ++i) {
      const char* name = Panel::kChildNames[i];
      if (i == UiControlShopItemPanel::kCashback || i == UiControlShopItemPanel::kCashbackAlt) {
        auto badge = std::make_unique<UiControlShopCashback>(nullptr);
        for (const char* sub : {"text", "coins", "gems"}) {
          badgeParts.push_back(std::make_unique<UiTestPart>());
          badge->registerChild(KtHash::djb2(sub), badgeParts.back().get());
        }
        panel.registerChild(KtHash::djb2(name), badge.get());
        badges.push_back(std::move(badge));
        parts.push_back(nullptr);
        continue;
      }
      parts.push_back(std::make_unique<UiTestPart>());
      panel.registerChild(KtHash::djb2(name), parts.back().get());
    }
  }
  UiTestPart& operator[](int32_t child) { return *parts[static_cast<size_t>(child)]; }
  // Badge 0 "cashback", 1 "cashback_alt"; sub 0 text, 1 coins, 2 gems.
  UiTestPart& badge(int32_t which, int32_t sub) { return *badgeParts[static_cast<size_t>(which * 3 + sub)]; }

  Panel panel{nullptr};
  std::vector<std::unique_ptr<UiTestPart>> parts;
  std::vector<std::unique_ptr<UiControlShopCashback>> badges;
  std::vector<std::unique_ptr<UiTestPart>> badgeParts;
};

class ShopWorld : public GameUiTestWorld {
protected:
  struct Pack {
    std::string name;
    std::string category;
    int gems = 0, stars = 0;
    std::vector<std::pair<std::string, std::string>> items;
    std::vector<PackField> fields;
  };

  void SetUp() override {
    GameUiTestWorld::SetUp();
    storeTypes();
    collection("store.__categories", "Category",
               {"Liveries", "SpecialOffers", "GemsPacks", "StarsPacks", "Tracks", "PerkPacks", "Drivers", "Licenses",
                "VantorDrivers", "BasicDrivers", "PremiumDrivers", "PlayAssists"});
    UiFlow::instance().phase = UiFlow::kFrontEnd;
    shop_helpers::setLanguageOverride(1);
  }
  void TearDown() override {
    pages.destroyPages();
    shop_helpers::setLanguageOverride(-1);
    GameUiTestWorld::TearDown();
  }

  // Row of the pack in the store list, in the order added.
  int addPack(const Pack& pack) {
    packs.push_back(pack);
    return static_cast<int>(packs.size()) - 1;
  }
  void setSeconds(const char* name, const char* seconds) { set(name, seconds, GameValueCode::kFloat); }

  // Writes the packs, builds the world and the pages, binds every child but those in skip and
  // puts the boot and main-menu pages under the shop.
  void open(const std::vector<int32_t>& skip = {}) {
    std::vector<std::string> names;
    for (const Pack& p : packs) names.push_back(p.name);
    collection("store.list", "Pack", names);
    for (size_t i = 0; i < packs.size(); ++i) {
      const int slot = static_cast<int>(i);
      pack(slot, {{"loctag", packs[i].name, GameValueCode::kString},
                  {"category", packs[i].category, GameValueCode::kString},
                  {"visible", "true", GameValueCode::kBool}});
      pack(slot, packs[i].fields);
      packPrice(slot, packs[i].gems, packs[i].stars);
      if (!packs[i].items.empty()) packItems(slot, packs[i].items);
    }
    build();
    // the test screen's UI system owns the process's UiCommon: it reads the world's texts
    UiCommon::instance()->setLocaliser(&texts);
    ASSERT_EQ(pages.createPages(), 0);
    pages.loadTweakables();
    bindChildren(skip);
    (void)pages.pushPage(MenuPageHistory::kBoot);
    settle();
    (void)pages.pushPage(MenuPageHistory::kFrontEndMainMenu);
    settle();
  }

  MP_Shop& shop() { return *static_cast<MP_Shop*>(pages.getPage(MenuPageHistory::kShop)); }
  UiTestPart& part(int32_t child) {
    auto* found = dynamic_cast<UiTestPart*>(shop().getChild(child));
    static UiTestPart none;
    EXPECT_NE(found, nullptr) << MP_Shop::kChildNames[child].text;
    return found != nullptr ? *found : none;
  }
  ShopTestButton& buttonControl(int32_t child) {
    auto* found = dynamic_cast<ShopTestButton*>(shop().getChild(child));
    static ShopTestButton none;
    EXPECT_NE(found, nullptr) << MP_Shop::kChildNames[child].text;
    return found != nullptr ? *found : none;
  }
  UiControlShopCategoryButton& categoryControl(int32_t k) {
    return *static_cast<UiControlShopCategoryButton*>(shop().getChild(MP_Shop::kCategoryButton0 + k));
  }

  // Frames of the page manager until no move waits and the page on top is active.
  void settle() {
    for (int i = 0; i < 8 && (pages.isPageChangePending() || pages.getCurrentPageState() != UiPage::kActive); ++i) step();
  }
  // One frame of the overlays (the screen wipe the shop waits for) and the pages.
  void step(float dt = 1.0f / 60.0f) {
    overlays.update(dt);
    pages.update(dt);
  }
  void request(int32_t category, int32_t item = 0, uint8_t isRow = 0, uint8_t upsell = 0) {
    UiShopRequest message(category, item, 0, isRow, upsell);
    uiPostRequest(bus, message);
    settle();
  }
  // A finger down and up at the point, each reaching the input and then the pages.
  void tapAt(float x, float y) {
    screen.settle();
    screen.down(x, y);
    screen.frame(0.02f);
    step();
    screen.up();
    screen.frame(0.02f);
    step();
    screen.frame(0.02f);
  }
  void tap(int32_t child) {
    const ShopRect& r = child >= MP_Shop::kCategoryButton0 && child < MP_Shop::kCategoryButton0 + MP_Shop::kCategoryButtons
                            ? categoryHitboxes[child - MP_Shop::kCategoryButton0]->rect
                        : child == MP_Shop::kUpsellSelectedItemBackground || child == MP_Shop::kUpsellOfferBackground
                            ? static_cast<ShopTestHitbox*>(shop().getChild(child))->rect
                            : buttonControl(child).rect;
    tapAt(r.cx(), r.cy());
  }

  std::vector<Pack> packs;
  UiTestScreen screen;
  MenuPageManager pages{nullptr, nullptr, &pool};
  std::vector<std::unique_ptr<UiControl>> children;
  std::vector<std::unique_ptr<ShopTestHitbox>> categoryHitboxes;

private:
  void bindChildren(const std::vector<int32_t>& skip) {
    const auto rect = [](float x0, float y0, float x1, float y1) { return ShopRect{x0, y0, x1, y1}; };
    const std::pair<int32_t, ShopRect> buttons[] = {
        {MP_Shop::kExitButtonChild, rect(0.10f, 0.10f, 0.20f, 0.20f)},
        {MP_Shop::kHomeButtonChild, rect(0.25f, 0.10f, 0.35f, 0.20f)},
        {MP_Shop::kInfoPanelBuyButton, rect(0.70f, 0.30f, 0.80f, 0.40f)},
        {MP_Shop::kUpsellSelectedItemBuyButton, rect(0.30f, 0.80f, 0.40f, 0.90f)},
        {MP_Shop::kUpsellOfferBuyButton, rect(0.60f, 0.80f, 0.70f, 0.90f)},
        {MP_Shop::kUpsellOfferCancelButton, rect(0.45f, 0.80f, 0.55f, 0.90f)}};
    for (int32_t i = 0; i < MP_Shop::kChildren; ++i) {
      std::unique_ptr<UiControl> control;
      for (const auto& [child, r] : buttons)
        if (child == i) {
          auto button = std::make_unique<ShopTestButton>();
          button->rect = r;
          control = std::move(button);
        }
      if (i >= MP_Shop::kCategoryButton0 && i < MP_Shop::kCategoryButton0 + MP_Shop::kCategoryButtons) {
        const int32_t k = i - MP_Shop::kCategoryButton0;
        auto category = std::make_unique<UiControlShopCategoryButton>(nullptr);
        auto hitbox = std::make_unique<ShopTestHitbox>();
        hitbox->rect = rect(0.10f + 0.11f * k, 0.45f, 0.19f + 0.11f * k, 0.52f);
        category->registerChild(KtHash::djb2("hitbox"), hitbox.get());
        categoryHitboxes.push_back(std::move(hitbox));
        control = std::move(category);
      }
      if (control == nullptr) {
        auto hitbox = std::make_unique<ShopTestHitbox>();
        if (i == MP_Shop::kScreenHitbox) hitbox->rect = rect(0.05f, 0.05f, 0.95f, 0.95f);
        if (i == MP_Shop::kUpsellSelectedItemBackground) hitbox->rect = rect(0.10f, 0.55f, 0.40f, 0.75f);
        if (i == MP_Shop::kUpsellOfferBackground) hitbox->rect = rect(0.60f, 0.55f, 0.90f, 0.75f);
        control = std::move(hitbox);
      }
      bool skipped = false;
      for (int32_t s : skip) skipped = skipped || s == i;
      if (!skipped) shop().registerControl(MP_Shop::kChildNames[i].hash, control.get());
      children.push_back(std::move(control));
    }
  }
};
