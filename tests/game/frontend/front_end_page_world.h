// The front-end pages in the real UI system: the overlay harness plus controls loaded under a
// menu page's screen (as a package's would be), position nodes with a world matrix, a lead
// player whose profile a test sets, and cups built from game values into the database and the
// profile's cup table. Pages are moved through the menu history and settled frame by frame.
//
//   FrontEndPageWorld world;                     // as a fixture base
//   cups({{"Race", "Race", "Boss"}});            // one cup of three events, before start
//   start();
//   ChildControl& title = bindPageChild(MenuPageHistory::kCupSelect, "title");
//   open(MenuPageHistory::kCupSelect);           // pushed and settled
#pragma once

#include "game/overlays/overlay_composite_world.h"

#include "framework/database/database.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/profile/profile_tables.h"
#include "frontend/menu_page_manager.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

// A child that is also a position node: its world matrix is its translation.
class NodeChild : public ChildControl {
public:
  using ChildControl::ChildControl;
  const KtMatrix4* getNodeWorldMatrix(int32_t) override { return &world; }
  KtMatrix4 world;
};

class FrontEndPageWorld : public OverlayCompositeWorld {
protected:
  void SetUp() override {
    OverlayCompositeWorld::SetUp();
    lead.profile = &profile;
    profile.driver.driver = 0;
    profile.tutorials.completeNoofEvents = 5;  // past the first-run tutorial
    players.setLeadPlayer(&lead);
  }
  void TearDown() override {
    // the UI goes first, then the controls (their texts go back to the string pool), then the rest
    if (started) {
      EXPECT_EQ(ui.shutdown(), 0);
    }
    started = false;
    forgetComposites();
    nodes.clear();
    screens.clear();
    OverlayCompositeWorld::TearDown();
    players.setLeadPlayer(nullptr);
    database.reset();
  }
  // Cups of the classic table, each a list of race-mode names ("Boss" for the boss race); every
  // event runs on the one track "Harbour Loop" in the country "Chile". Before start.
  void cups(const std::vector<std::vector<std::string>>& events) {
    std::vector<std::string> names;
    for (size_t c = 0; c < events.size(); ++c) names.push_back("Cup" + std::to_string(c));
    collection("events.Cups", "Cup", names);
    collection("tracks.Countries", "Country", {"Chile"});
    collection("tracks.Bases", "Base", {"Harbour"});
    text("tracks.Bases.Base_0.country", "Chile");
    collection("tracks.Tracks", "Track", {"Harbour Loop"});
    text("tracks.Tracks.Track_0.base", "Harbour");
    tables.cupTables[0].count = static_cast<uint32_t>(events.size());
    for (size_t c = 0; c < events.size(); ++c) {
      const std::string cup = "events.Cups.Cup_" + std::to_string(c);
      std::vector<std::string> eventNames;
      for (size_t e = 0; e < events[c].size(); ++e) eventNames.push_back("Event" + std::to_string(e));
      collection(cup, "Event", eventNames);
      for (size_t e = 0; e < events[c].size(); ++e) {
        const std::string event = cup + ".Event_" + std::to_string(e);
        text(event + ".racemode", events[c][e]);
        text(event + ".track", "Harbour Loop");
        if (events[c][e] == "Boss") tables.cupTables[0].cups[c].bossEvents |= 1u << e;
      }
      tables.cupTables[0].cups[c].eventCount = static_cast<uint32_t>(events[c].size());
    }
    database = std::make_unique<Database>(&valuePool);
    database->load(values.get());
  }
  void text(const std::string& name, const std::string& value) { set(name.c_str(), GameValueCode::kString, value.c_str()); }
  void collection(const std::string& path, const std::string& type, const std::vector<std::string>& names) {
    set((path + "._" + type + "_instancebitmask0_").c_str(), GameValueCode::kUnsigned,
        std::to_string((1ull << names.size()) - 1).c_str());
    for (size_t i = 0; i < names.size(); ++i)
      text(path + "." + type + "_" + std::to_string(i) + "._metadata_", names[i]);
  }

  // The menu page's screen, loaded once and bound to the page by its name's hash.
  UiScreen& pageScreen(int32_t page) {
    for (auto& [index, screen] : screens)
      if (index == page) return *screen;
    auto screen = std::make_unique<UiScreen>(&services);
    EXPECT_EQ(screen->loadProperties(records.make("SNBS", {{"id", 3000u + uint32_t(page)},
                                                           {"pageId", MenuPageManager::kMenuPageNames[page].hash}})), 0);
    (void)screen->onLoaded();
    EXPECT_EQ(screen->getPage(), MenuPageManager::get()->getPage(page)) << MenuPageManager::kMenuPageNames[page].text;
    screens.emplace_back(page, std::move(screen));
    return *screens.back().second;
  }
  // A control of class T named name on the page's screen.
  template <class T>
  T& bindPageAs(int32_t page, const char* name) {
    auto control = std::make_unique<T>(&services);
    T& made = *control;
    loadUnder(made, T::kTypeCode, name, pageScreen(page));
    owned.push_back(std::move(control));
    return made;
  }
  ChildControl& bindPageChild(int32_t page, const char* name) { return bindChild(pageScreen(page), name); }
  // A position node of the page at (x, y).
  NodeChild& bindPageNode(int32_t page, const char* name, float x, float y) {
    nodes.emplace_back(&services);
    NodeChild& node = nodes.back();
    node.world.col[3].x = x, node.world.col[3].y = y;
    loadUnder(node, UiControl::kTypeCode, name, pageScreen(page));
    return node;
  }
  // Pushes the page and runs frames until it is on.
  void open(int32_t page) {
    MenuPageHistory::instance().pushPage(page);
    settlePages();
  }
  // The history's two bottom entries, boot and main menu, which back moves never pop.
  void openMainMenu() {
    open(MenuPageHistory::kBoot);
    open(MenuPageHistory::kFrontEndMainMenu);
  }
  MenuPage* page(int32_t index) { return MenuPageManager::get()->getPage(index); }

  ProfileTables tables;
  PlayerProfile profile{&tables};
  Player lead;
  PlayersSystem players;
  std::unique_ptr<Database> database;
  std::vector<std::pair<int32_t, std::unique_ptr<UiScreen>>> screens;
  std::deque<NodeChild> nodes;

private:
  void loadUnder(UiControl& control, uint32_t typeCode, const char* name, KtUINodeBase& parent) {
    const char type[5] = {char(typeCode), char(typeCode >> 8), char(typeCode >> 16), char(typeCode >> 24), 0};
    EXPECT_EQ(control.loadProperties(records.make(type, {{"id", 7000u + uint32_t(owned.size() + nodes.size())},
                                                         {"controlId", KtHash::djb2(name)}})), 0);
    control.setParentLink(&parent);
    (void)control.onLoaded();
  }
};
