// The driver pages over the UI's player world: the real menu-page manager with its pages (in a
// history that reached the event select), the overlays they drive, drivers, liveries, perks and
// store packs a test adds, a save service that counts saves, and shop requests seen on the bus.
//
//   addDrivers({{"Default"}, {"Star1", 4, "packStar1"}});
//   start();                          // the database, the pages and the history 2, 7, 9, 10
//   push(14);                         // to the driver select page, settled
//   panel().press(OP_DriverPanel::kMainButton);
//   frame();
#pragma once

#include "../framework/recording_save_system.h"
#include "game_ui_test_world.h"

#include "framework/database/driver_database_entries.h"
#include "frontend/menu_page_manager.h"
#include "overlays/op_driver_panel.h"
#include "overlays/op_driver_portrait.h"
#include "overlays/op_help_buttons.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/perks/perk_nodes_database.h"
#include "ui/controls/ui_button.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class DriverPagesWorld : public GameUiTestWorld {
protected:
  // A driver row: its name, type (0-4), store pack (none when empty) and hidden flag.
  struct TestDriver {
    std::string name{};
    int32_t type = 2;
    std::string pack{};
    bool hidden = false;
  };
  // A store pack of one item: name, gem price (0: a Stars pack at price stars), item type and
  // name, price tier and the pre-discount price (0: none).
  struct TestPack {
    std::string name{};
    int gems = 0;
    int stars = 0;
    std::string itemType{};
    std::string item{};
    int tier = 0;
    int originalGems = 0;
  };

  void SetUp() override {
    GameUiTestWorld::SetUp();
    storeTypes();
    nodes = std::make_unique<PerkNodesDatabase>(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), 1);
  }
  void TearDown() override {
    if (manager != nullptr) manager->destroyPages();
    manager.reset();
    EXPECT_EQ(pagePool.liveBlocks(), 0u) << "every page and row button freed";
    if (shopSubscribed) bus.unsubscribe(MessageSystem::hashName(UiShopRequest::kMessage), &shopDelegate);
    GameUiTestWorld::TearDown();
    nodes.reset();
  }

  void addDrivers(const std::vector<TestDriver>& drivers) {
    std::vector<std::string> names;
    for (const TestDriver& d : drivers) names.push_back(d.name);
    collection("driver_info", "DriverInfo", names);
    for (size_t i = 0; i < drivers.size(); ++i) {
      const std::string row = instance("driver_info", "DriverInfo", int(i));
      if (!drivers[i].pack.empty()) set(row + ".ShopPack", drivers[i].pack);
      if (drivers[i].hidden) set(row + ".hiddenFromShop", "true", GameValueCode::kBool);
    }
    testDrivers = drivers;
  }
  void addPacks(const std::vector<TestPack>& packs) {
    std::vector<std::string> names;
    for (const TestPack& p : packs) names.push_back(p.name);
    collection("store.list", "Pack", names);
    for (size_t i = 0; i < packs.size(); ++i) {
      const int slot = int(i);
      packPrice(slot, packs[i].gems, packs[i].stars);
      if (packs[i].originalGems > 0)
        set(instance("store.list", "Pack", slot) + ".Price_0.original_gem", std::to_string(packs[i].originalGems), GameValueCode::kInt);
      pack(slot, {{"priceTier", std::to_string(packs[i].tier), GameValueCode::kInt}});
      packItems(slot, {{packs[i].itemType, packs[i].item}});
    }
  }
  // A perk of that id and rarity in a class of its own name ("lng_class_<id>", or the class shared
  // with perk sameClassAs).
  void addPerk(uint32_t id, int32_t rarity, uint32_t sameClassAs = 0) {
    auto perk = std::make_unique<PerkDescription>();
    perk->AddrId = id;
    perk->Rarity = rarity;
    const PerkDescription* sibling = sameClassAs != 0 ? PerkDatabase::findDescription(sameClassAs) : nullptr;
    perk->parent = sibling != nullptr ? sibling->parent : addClass("lng_class_" + std::to_string(id));
    PerkDatabase::get()->add(perk.get(), *nodes);
    perks.push_back(std::move(perk));
  }
  void ownPerk(uint32_t id, uint32_t copies) { (void)profile.unlocks.addItem(kUnlockPerks, int32_t(id), copies); }

  // The world built, the pages made and the history at the event select (no tutorial due).
  void start() {
    build();
    for (size_t i = 0; i < testDrivers.size(); ++i)
      if (DriverInfoDatabaseEntry* driver = database->findDriverInfo(testDrivers[i].name.c_str())) driver->Type = testDrivers[i].type;
    profile.tutorials.completeNoofEvents = 1;
    profile.driver.driver = 0;
    (void)profile.unlocks.unlockItem(kUnlockDrivers, 0);
    manager = std::make_unique<MenuPageManager>(nullptr, nullptr, &pagePool);
    ASSERT_EQ(manager->createPages(), 0);
    manager->loadTweakables();
    static const int32_t kHistory[4] = {2, 7, 9, 10};
    // the history as the event select left it; its pages come on as moves reach them
    ASSERT_EQ(manager->replaceStack(kHistory, 4), 3);
    ASSERT_EQ(bus.subscribe(UiShopRequest::kMessage, &shopDelegate), 0);
    shopSubscribed = true;
  }
  void setNumber(const char* name, const char* text) { set(name, text, GameValueCode::kFloat); }
  void frame(float dt = 1.0f / 60.0f) {
    popups.update(dt);
    overlays.update(dt);
    manager->update(dt);
  }
  // Frames of a 60th of a second for that long.
  void frames(float seconds) {
    for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) frame();
  }
  // Frames until no move waits and the page on top and the driver panel have settled.
  void settle(int limit = 120) {
    for (int i = 0; i < limit; ++i) {
      const bool moving = manager->isPageChangePending() || manager->getCurrentPageState() != UiPage::kActive;
      const bool panelBusy = panel().isBusy();
      if (!moving && !panelBusy) return;
      frame();
    }
  }
  void push(int32_t page) {
    ASSERT_EQ(manager->pushPage(page, 0), page);
    settle();
    ASSERT_EQ(manager->getCurrentPageIndex(), page);
  }
  // A help button or panel control pressed, seen by the page on top in the next frame.
  void pressHelp(int32_t id) {
    static_cast<OP_HelpButtons*>(overlays.getOverlay(OverlayPageManager::kHelpButtons))->press(id);
    frame();
  }
  void pressPanel(int32_t result) {
    panel().press(result);
    frame();
  }
  template <class Page>
  Page& page(int32_t index) {
    return *static_cast<Page*>(manager->getPage(index));
  }
  OP_DriverPanel& panel() { return *static_cast<OP_DriverPanel*>(overlays.getOverlay(OverlayPageManager::kDriverPanel)); }
  // The panel's main button's text, null while the button is hidden.
  const char* panelButtonText() {
    const UiButton* button = panel().button(OP_DriverPanel::kBuyButton);
    return button != nullptr && button->isShown() ? button->getTextKey() : nullptr;
  }
  OP_DriverPortrait& portrait() {
    return *static_cast<OP_DriverPortrait*>(overlays.getOverlay(OverlayPageManager::kDriverPortrait));
  }
  int32_t current() const { return manager->getCurrentPageIndex(); }
  int32_t row(const char* driver) const { return database->findDriverInfoIndex(driver); }
  void onShop(MessageRecord* record) { shopCategories.push_back(static_cast<const UiShopRequest*>(record)->category); }

  KtFailingPool pagePool{KtMemorySystem::getDefault()};
  std::unique_ptr<MenuPageManager> manager;
  RecordingSaveSystem saves;
  std::vector<int32_t> shopCategories;
  std::vector<TestDriver> testDrivers;

private:
  PerkClass* addClass(const std::string& name) {
    auto perkClass = std::make_unique<PerkClass>();
    classNames.push_back(std::make_unique<std::string>(name));
    perkClass->LocName = classNames.back()->c_str();
    classes.push_back(std::move(perkClass));
    return classes.back().get();
  }

  std::unique_ptr<PerkNodesDatabase> nodes;
  std::vector<std::unique_ptr<PerkDescription>> perks;
  std::vector<std::unique_ptr<PerkClass>> classes;
  std::vector<std::unique_ptr<std::string>> classNames;
  MessageDelegate shopDelegate{MessageDelegate::Callback::fromMember(this, &DriverPagesWorld::onShop)};
  bool shopSubscribed = false;
};
